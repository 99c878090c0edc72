#include "platform/input/x11_desktop_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <utility>

#include "platform/input/x11_key_codes.h"

namespace vexmo::platform {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Button numbers of the core protocol.
constexpr int kButtonLeft = 1;
constexpr int kButtonMiddle = 2;
constexpr int kButtonRight = 3;
constexpr int kButtonWheelUp = 4;
constexpr int kButtonWheelDown = 5;
constexpr int kButtonBack = 8;
constexpr int kButtonForward = 9;

// The transition flags of a button press or release; 0 for a button the
// recorder does not know (the tilt buttons 6 and 7 among them).
std::uint16_t buttonFlags(int button, bool down) {
  switch (button) {
    case kButtonLeft:
      return down ? macro::kLeftDown : macro::kLeftUp;
    case kButtonRight:
      return down ? macro::kRightDown : macro::kRightUp;
    case kButtonMiddle:
      return down ? macro::kMiddleDown : macro::kMiddleUp;
    case kButtonBack:
      return down ? macro::kButton4Down : macro::kButton4Up;
    case kButtonForward:
      return down ? macro::kButton5Down : macro::kButton5Up;
    default:
      return 0;
  }
}

class X11DesktopInput final : public DesktopInput {
 public:
  X11DesktopInput(DisplayHandle display, int opcode)
      : display_(std::move(display)), opcode_(opcode) {}

  bool available() const override { return true; }
  const std::string& reason() const override { return reason_; }
  int fileDescriptor() const override { return ConnectionNumber(display_.get()); }

  void processPending(macro::InputSink& sink) override {
    Display* display = display_.get();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
      if (!XGetEventData(display, cookie)) continue;
      deliver(cookie->evtype, *static_cast<const XIRawEvent*>(cookie->data), sink);
      XFreeEventData(display, cookie);
    }
  }

 private:
  static void deliver(int type, const XIRawEvent& raw, macro::InputSink& sink) {
    switch (type) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease: {
        const bool down = type == XI_RawKeyPress;
        if (const auto key = keyInputForX11Keycode(raw.detail, down)) {
          sink.onKey(*key);
        } else if (const std::uint16_t usage = consumerUsageForX11Keycode(raw.detail)) {
          sink.onConsumerKey({usage, down});
        }
        return;
      }
      case XI_RawButtonPress:
      case XI_RawButtonRelease: {
        const bool down = type == XI_RawButtonPress;
        if (raw.detail == kButtonWheelUp || raw.detail == kButtonWheelDown) {
          // A notch is one press and one release; the press counts.
          if (!down) return;
          const int delta = raw.detail == kButtonWheelUp ? macro::kWheelNotch : -macro::kWheelNotch;
          sink.onMouse({macro::kWheel, static_cast<std::int16_t>(delta)});
          return;
        }
        if (const std::uint16_t flags = buttonFlags(raw.detail, down)) sink.onMouse({flags, 0});
        return;
      }
      default:
        return;
    }
  }

  DisplayHandle display_;
  int opcode_;
  std::string reason_;
};

}  // namespace

std::unique_ptr<DesktopInput> openX11DesktopInput(const std::string& displayName) {
  DisplayHandle display(XOpenDisplay(displayName.c_str()));
  if (!display) {
    return unavailableDesktopInput("The X display " + displayName + " cannot be opened.");
  }
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  int major = 2;
  int minor = 2;
  // From 2.1 on, raw events reach their clients even while another client
  // holds a grab (a window manager's key bindings, a game).
  if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &firstEvent, &firstError) ||
      XIQueryVersion(display.get(), &major, &minor) != Success || major < 2 ||
      (major == 2 && minor < 1)) {
    return unavailableDesktopInput("The X display " + displayName +
                                   " has no XInput 2.1 extension.");
  }

  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  XISetMask(bits.data(), XI_RawKeyPress);
  XISetMask(bits.data(), XI_RawKeyRelease);
  XISetMask(bits.data(), XI_RawButtonPress);
  XISetMask(bits.data(), XI_RawButtonRelease);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = static_cast<int>(bits.size());
  mask.mask = bits.data();
  XISelectEvents(display.get(), DefaultRootWindow(display.get()), &mask, 1);
  XSync(display.get(), False);
  return std::make_unique<X11DesktopInput>(std::move(display), opcode);
}

}  // namespace vexmo::platform
