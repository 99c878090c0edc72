// Two X clients for the desktop-input tests, kept apart from Qt and gtest
// (Xlib's macros clash with both): one that shows a window and takes the
// keyboard focus, one that types and clicks through XTest.
#pragma once

#include <memory>
#include <string>

namespace vexmo::test {

class XTestClients {
 public:
  XTestClients();
  ~XTestClients();
  XTestClients(const XTestClients&) = delete;
  XTestClients& operator=(const XTestClients&) = delete;

  // False when either connection cannot be opened or the window is not shown
  // within `boundMs`. The 200 x 200 window stands with its corner at (x, y).
  bool open(const std::string& display, int boundMs, int x = 0, int y = 0);

  // Press and release, through XTest.
  void key(int keycode);
  void button(int number);
  // Waits until the server has handled every request sent so far.
  void sync();

 private:
  struct Connections;
  std::unique_ptr<Connections> connections_;
};

}  // namespace vexmo::test
