// The program's window until the skinned main window takes its place: a plain
// frameless window of the main window's size, titled "Vexmo".
#pragma once

#include <QWidget>
#include <functional>

namespace vexmo::app {

class PlainMainWindow : public QWidget {
 public:
  static constexpr int kWidth = 1005;
  static constexpr int kHeight = 710;

  // `onClose` runs when the window is asked to close; it ends the program.
  explicit PlainMainWindow(std::function<void()> onClose);

  // What a second start asks for: 100 ms apart, show the window normally,
  // make it the foreground window and bring it to the top.
  void restore();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> onClose_;
};

}  // namespace vexmo::app
