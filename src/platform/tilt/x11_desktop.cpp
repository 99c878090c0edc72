/*
 * Wraps one xcb connection as both a focus probe and an XTest scroll sender. The constructor
 * caches the root window, three atoms, whether XTest is present and a Shift keycode. focusedWindow
 * goes from activeWindow through clientWindow to property reads of the title and WM_CLASS, and
 * scroll queues fake key and button events, then flushes them. Every reply goes through own, so it
 * is freed on each return path.
 */
#include "platform/tilt/x11_desktop.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vexmo::platform {
namespace {

// Replies and errors of xcb are malloc'ed and freed by the caller.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply) {
  return Reply<T>(reply, &std::free);
}

constexpr std::uint32_t kKeysymShiftL = 0xFFE1;
constexpr std::uint32_t kKeysymShiftR = 0xFFE2;
// A property longer than this is cut (in 32-bit units).
constexpr std::uint32_t kPropertyLimit = 1024;
// Parent chains deeper than this are not walked.
constexpr int kMaxDepth = 64;

// ISO 8859-1, the encoding of a STRING property, as UTF-8.
std::string latin1ToUtf8(std::string_view text) {
  std::string out;
  // Bytes below 0x80 are copied; higher ones become two bytes, so 0xE9 gives 0xC3 0xA9.
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

void fakeButton(xcb_connection_t* c, std::uint8_t button) {
  // Press then release, with the current time and no window; the requests are only queued until
  // scroll flushes.
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::connect(const std::string& display, std::string* error) {
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    // xcb_connect returns a connection object even when it fails, and that object still has to be
    // disconnected.
    xcb_disconnect(c);
    if (error) *error = "no X server at " + (display.empty() ? std::string("$DISPLAY") : display);
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(c));
}

X11Desktop::X11Desktop(xcb_connection_t* connection) : connection_(connection) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  netActiveWindow_ = atom("_NET_ACTIVE_WINDOW");
  netWmName_ = atom("_NET_WM_NAME");
  utf8String_ = atom("UTF8_STRING");
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_test_id);
  xtest_ = ext != nullptr && ext->present;
  shiftKeycode_ = keycodeOf(kKeysymShiftL);
  // A keycode of 0 means no Shift key is mapped; scroll then refuses Shift steps.
  if (shiftKeycode_ == 0) shiftKeycode_ = keycodeOf(kKeysymShiftR);
}

X11Desktop::~X11Desktop() {
  xcb_disconnect(connection_);
}

std::uint32_t X11Desktop::atom(const char* name) const {
  // only_if_exists is 0, so the server creates a missing atom; a failed request gives
  // XCB_ATOM_NONE.
  const auto reply = own(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::string_view(name).size()),
                      name),
      nullptr));
  return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::optional<std::string> X11Desktop::property(std::uint32_t window, std::uint32_t name,
                                                std::uint32_t type) const {
  xcb_generic_error_t* error = nullptr;
  // Reads at most kPropertyLimit 32-bit units from the start without deleting the property; the
  // error is freed, and only the null reply matters.
  const auto reply = own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, name, type, 0, kPropertyLimit),
      &error));
  std::free(error);
  // A missing property has type NONE; a specific type that differs is also rejected, while
  // XCB_ATOM_ANY accepts whatever type is there.
  if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
    return std::nullopt;
  }
  const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  // The length is in bytes; an empty property gives an empty string, not nothing.
  return std::string(data, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::uint32_t X11Desktop::activeWindow() const {
  // The value's first four bytes are taken as the window id; a shorter value or a zero id falls
  // back to the input focus, where PointerRoot, None and the root name no window.
  if (const auto value = property(root_, netActiveWindow_, XCB_ATOM_WINDOW);
      value && value->size() >= 4) {
    std::uint32_t window = 0;
    std::memcpy(&window, value->data(), 4);
    if (window != XCB_NONE) return window;
  }
  const auto focus =
      own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == root_) {
    return XCB_NONE;
  }
  return focus->focus;
}

// The window itself or the nearest ancestor that carries WM_CLASS (the input
// focus may rest on a child of the application's top-level window).
std::uint32_t X11Desktop::clientWindow(std::uint32_t window) const {
  // The walk also ends at the root, after kMaxDepth levels, or when the tree query fails, for
  // example on a window that is gone.
  for (int depth = 0; depth < kMaxDepth && window != XCB_NONE && window != root_; ++depth) {
    if (property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) return window;
    xcb_generic_error_t* error = nullptr;
    const auto tree =
        own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), &error));
    std::free(error);
    if (!tree) return XCB_NONE;
    window = tree->parent;
  }
  return XCB_NONE;
}

std::optional<tilt::FocusedWindow> X11Desktop::focusedWindow() {
  const std::uint32_t active = activeWindow();
  if (active == XCB_NONE) return std::nullopt;
  const std::uint32_t client = clientWindow(active);
  const std::uint32_t window = client != XCB_NONE ? client : active;
  tilt::FocusedWindow out;
  if (auto name = property(window, netWmName_, utf8String_)) {
    out.title = std::move(*name);
  } else if (auto legacy = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY)) {
    // WM_NAME of any type is read as Latin-1 and converted to UTF-8.
    out.title = latin1ToUtf8(*legacy);
  }
  if (const auto wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
    // WM_CLASS holds the instance, then the class, each ended by NUL: "xterm\0XTerm\0" gives
    // instance "xterm" and class "XTerm"; without a NUL, the whole value is the instance.
    const std::size_t end = wmClass->find('\0');
    out.instanceName = wmClass->substr(0, end);
    if (end != std::string::npos) {
      const std::string rest = wmClass->substr(end + 1);
      out.className = rest.substr(0, rest.find('\0'));
    }
  }
  return out;
}

std::uint8_t X11Desktop::keycodeOf(std::uint32_t keysym) const {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const auto map = own(xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr));
  if (!map || map->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int total = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int i = 0; i < total; ++i) {
    if (syms[i] == keysym) {
      // The mapping has keysyms_per_keycode entries per keycode, so index i belongs to keycode min
      // + i / per: with 4 per keycode and min 8, i = 201 gives 8 + 50 = 58. The first match in any
      // column wins.
      return static_cast<std::uint8_t>(setup->min_keycode + i / map->keysyms_per_keycode);
    }
  }
  return 0;
}

bool X11Desktop::scroll(const tilt::ScrollAction& action) {
  if (!xtest_ || action.direction == 0) return false;
  const bool right = action.direction > 0;
  if (action.withShift) {
    if (shiftKeycode_ == 0) return false;
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, shiftKeycode_, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    // With Shift held, button 5 goes right and button 4 goes left.
    fakeButton(connection_, right ? 5 : 4);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, shiftKeycode_, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
  } else {
    fakeButton(connection_, right ? 7 : 6);
  }
  // xcb_flush returns a positive value when the queued requests were written out; that does not
  // confirm that the server acted on them.
  return xcb_flush(connection_) > 0;
}

}  // namespace vexmo::platform
