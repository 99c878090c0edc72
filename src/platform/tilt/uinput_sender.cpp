/*
 * Creates a uinput virtual pointer and writes tilt steps to it as batches of input events. create
 * declares the event types, buttons and axes through the Control callback, then sets up and
 * creates the device; scroll writes one batch per step; the destructor destroys the device through
 * the same callback before closing the file.
 */
#include "platform/tilt/uinput_sender.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vexmo::platform {
namespace {

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}

}  // namespace

int UinputSender::systemControl(int fd, unsigned long request, unsigned long arg) {
  return ::ioctl(fd, request, arg);
}

std::unique_ptr<UinputSender> UinputSender::create(const std::string& path, std::string* error,
                                                   Control control) {
  auto fail = [&](const std::string& why, int fd) {
    if (error) *error = why + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open " + path, -1);
  auto setBit = [&](int fd, unsigned long request, int bit) {
    return control(fd, request, static_cast<unsigned long>(bit)) == 0;
  };
  // A wheel alone does not make a pointer for every desktop: the device also
  // declares motion and the three buttons, which it never sends.
  bool ok = setBit(fd, UI_SET_EVBIT, EV_SYN) && setBit(fd, UI_SET_EVBIT, EV_KEY) &&
            setBit(fd, UI_SET_EVBIT, EV_REL);
  // Once ok is false, the && skips every further request.
  for (int key : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, KEY_LEFTSHIFT}) {
    ok = ok && setBit(fd, UI_SET_KEYBIT, key);
  }
  for (int axis : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
    ok = ok && setBit(fd, UI_SET_RELBIT, axis);
  }
  if (!ok) return fail(path + " does not take a virtual device", fd);
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  // setup{} zeroed the name, and copying at most size-1 bytes keeps its last byte a terminator.
  std::strncpy(setup.name, kUinputDeviceName, UINPUT_MAX_NAME_SIZE - 1);
  // UI_DEV_SETUP has to come before UI_DEV_CREATE; either failing closes the file and gives null.
  if (control(fd, UI_DEV_SETUP, reinterpret_cast<unsigned long>(&setup)) != 0 ||
      control(fd, UI_DEV_CREATE, 0) != 0) {
    return fail("cannot create the virtual device through " + path, fd);
  }
  return std::unique_ptr<UinputSender>(new UinputSender(fd, std::move(control)));
}

UinputSender::~UinputSender() {
  control_(fd_, UI_DEV_DESTROY, 0);
  ::close(fd_);
}

bool UinputSender::scroll(const tilt::ScrollAction& action) {
  if (action.direction == 0) return false;
  // Only the sign counts: a direction of 3 still sends one notch.
  const int notch = action.direction > 0 ? 1 : -1;
  std::vector<input_event> events;
  // Shift gets its own SYN_REPORT frame before the wheel frame and another after it, so the
  // desktop sees it held around the notch.
  if (action.withShift) {
    // Up for left, down for right; REL_WHEEL counts up as positive.
    events = {event(EV_KEY, KEY_LEFTSHIFT, 1),  event(EV_SYN, SYN_REPORT, 0),
              event(EV_REL, REL_WHEEL, -notch), event(EV_REL, REL_WHEEL_HI_RES, -notch * 120),
              event(EV_SYN, SYN_REPORT, 0),     event(EV_KEY, KEY_LEFTSHIFT, 0),
              event(EV_SYN, SYN_REPORT, 0)};
  } else {
    // Example: direction 1 sends REL_HWHEEL 1 and REL_HWHEEL_HI_RES 120 in one frame.
    events = {event(EV_REL, REL_HWHEEL, notch), event(EV_REL, REL_HWHEEL_HI_RES, notch * 120),
              event(EV_SYN, SYN_REPORT, 0)};
  }
  const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
  // One write carries the whole batch; O_NONBLOCK means it does not wait, and anything short of
  // the full size counts as failure.
  return ::write(fd_, events.data(), events.size() * sizeof(input_event)) == size;
}

}  // namespace vexmo::platform
