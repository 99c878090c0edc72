// The pages end to end: `vexmo --hid remote:SOCKET` against `vexmo-emu --listen
// SOCKET` under a private X server, clicked and dragged with xdotool at the
// places the pages give their elements; the mouse is read back afterwards with
// `vexmoctl` on the same socket.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <utility>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "pages/element_names.h"
#include "platform/temp_dir.h"
#include "skin/window_painter.h"

namespace vexmo::test {
namespace {

using pages::names::Str;

const auto* const kGui =
    ::testing::AddGlobalTestEnvironment(new test::OffscreenEnvironment<QGuiApplication>);

constexpr const char* kTitle = "Korvane Vexmo Mouse 1.2";

class PagesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory mouse of the emulator: family "rv10", 100 to 6300 DPI in steps
    // of 100, 1600 on every level.
    pages::CreateAllPages(layout_, pages::PageTexts());
    pages::ShowDevicePanels(layout_, {device::DeviceListEntry{}}, -1);
    pages::ResetPicturesForConnect(layout_, "rv10");
    layout_.SetRange(Str(pages::names::kDpiX), 6300, 100, 100);
    layout_.SetValue(Str(pages::names::kDpiX), 1600);

    const auto& root = scratch_.path();
    const QProcessEnvironment environment =
        privateUserEnvironment(QProcessEnvironment::systemEnvironment(), root);
    ASSERT_TRUE(x_.start(environment)) << x_.error();
    ASSERT_TRUE(x_.startTray()) << x_.error();

    socket_ = QString::fromStdString((root / "mouse.sock").string());
    emu_.setProcessEnvironment(x_.environment());
    emu_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    emu_.start(VEXMO_BIN_DIR "/vexmo-emu", {"--listen", socket_});
    ASSERT_TRUE(emu_.waitForStarted(kBoundMs));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket_.toStdString()); }));

    vexmo_.setProcessEnvironment(x_.environment());
    vexmo_.setProcessChannelMode(QProcess::ForwardedChannels);
    vexmo_.start(VEXMO_BIN_DIR "/vexmo", {"--hid", "remote:" + socket_});
    ASSERT_TRUE(vexmo_.waitForStarted(kBoundMs));
    std::vector<std::string> shown;
    ASSERT_TRUE(
        eventually([&] { return (shown = x_.windows("vexmo", kTitle, true)).size() == 1; }));
    window_ = shown.front();
    // The window manager may still place the window after it is mapped: the
    // origin counts once it has stayed put for a moment.
    origin_ = QPoint(-1, -1);
    QPoint last;
    ASSERT_TRUE(eventually([&] {
      last = std::exchange(origin_, WindowOrigin());
      if (origin_ != last) QThread::msleep(300);
      return origin_ == last;
    }));
  }

  void TearDown() override {
    for (QProcess* p : {&vexmo_, &emu_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(kBoundMs)) p->kill();
    }
  }

  // The window's top-left corner on the screen.
  QPoint WindowOrigin() const {
    QPoint origin;
    const QString geometry =
        x_.run("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(window_)});
    for (const QString& line : geometry.split('\n')) {
      if (line.startsWith("X=")) origin.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) origin.setY(line.mid(2).toInt());
    }
    return origin;
  }

  // A point of element `name` on the screen: its centre, or `offset` from its corner.
  QPoint At(const std::string& name, std::optional<QPoint> offset = std::nullopt) const {
    const skin::_SKIN_ELEMENT* e = layout_.FindElement(name);
    EXPECT_NE(e, nullptr) << name;
    if (e == nullptr) return origin_;
    return origin_ + QPoint(e->x, e->y) + offset.value_or(QPoint(e->width / 2, e->height / 2));
  }
  // The middle of row `row` of list `name` (no scrolling).
  QPoint Row(const std::string& name, int row) const {
    const skin::_SKIN_ELEMENT* e = layout_.FindElement(name);
    return At(name, QPoint(e->width / 2, row * e->rowHeight + e->rowHeight / 2));
  }

  // The colour of the screen at `p`, "#RRGGBB".
  QString Pixel(QPoint p) const {
    const QString text =
        x_.run("import", {"-window", "root", "-crop", QString("1x1+%1+%2").arg(p.x()).arg(p.y()),
                          "-depth", "8", "txt:-"});
    // "# ImageMagick pixel enumeration: ..." then "0,0: (r,g,b)  #RRGGBB  ..."
    return text.section('#', 2).left(6);
  }

  // The colour of element `name` at `offset` in the control panel of a
  // connected mouse, composed offscreen from the same pages and pictures.
  QString ExpectedControlPanelPixel(const std::string& name, QPoint offset) {
    skin::WindowPainter painter(layout_);
    painter.LoadDefaultImages();
    painter.SetPaintingEnabled(true);
    int requested = pages::kPageControlPanel;
    pages::SwitchPage(layout_, requested, true, 1);
    const skin::_SKIN_ELEMENT* e = layout_.FindElement(name);
    const QImage frame = painter.ComposeFrame(false);
    return QColor(frame.pixel(e->x + offset.x(), e->y + offset.y())).name().mid(1).toUpper();
  }

  void Click(QPoint p) const {
    x_.run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    QThread::msleep(150);
  }
  void Drag(QPoint from, QPoint to) const {
    const QPoint mid = (from + to) / 2;
    x_.run("xdotool", {"mousemove",
                       QString::number(from.x()),
                       QString::number(from.y()),
                       "mousedown",
                       "1",
                       "sleep",
                       "0.1",
                       "mousemove",
                       QString::number(from.x() + 6),
                       QString::number(from.y() + 6),
                       "sleep",
                       "0.1",
                       "mousemove",
                       QString::number(mid.x()),
                       QString::number(mid.y()),
                       "sleep",
                       "0.1",
                       "mousemove",
                       QString::number(to.x()),
                       QString::number(to.y()),
                       "sleep",
                       "0.2",
                       "mouseup",
                       "1"});
    QThread::msleep(150);
  }

  // The mouse as vexmoctl reads it over the same socket, once the window has ended.
  QJsonObject MouseAfterTheWindow() {
    vexmo_.terminate();
    EXPECT_TRUE(vexmo_.waitForFinished(kBoundMs));
    QProcess show;
    show.start(VEXMO_BIN_DIR "/vexmoctl", {"--hid", "remote:" + socket_, "show", "--json"});
    EXPECT_TRUE(show.waitForFinished(kBoundMs));
    return QJsonDocument::fromJson(show.readAllStandardOutput()).object();
  }

  skin::_SKIN_MANAGER layout_;
  hid::test::TempDir scratch_;
  XSession x_;
  QString socket_;
  QProcess emu_;
  QProcess vexmo_;
  std::string window_;
  QPoint origin_;
};

TEST_F(PagesE2E, AUserConnectsSetsDpiAndAssignsAFunction) {
  // The panel of the one mouse appears after the first re-detection; the
  // settings tabs once the mouse is connected and every setting read.
  const QPoint panel = At("device 0");
  const QPoint noPanel = panel + QPoint(0, 200);  // where a second mouse's panel would be
  ASSERT_TRUE(eventually([&] { return Pixel(panel) != Pixel(noPanel); }));
  // The DPI tab as the control panel shows it, drawn here from the same pages.
  const QPoint inTab(4, 8);
  const QString shownTab = ExpectedControlPanelPixel(Str(pages::names::kTabDpi), inTab);
  Click(panel);
  ASSERT_TRUE(eventually([&] { return Pixel(At(Str(pages::names::kTabDpi), inTab)) == shownTab; }))
      << shownTab.toStdString();

  // DPI page: the X slider of level 1 dragged to its right end.
  Click(At(Str(pages::names::kTabDpi)));
  const skin::_SKIN_ELEMENT* slider = layout_.FindElement(Str(pages::names::kDpiX));
  ASSERT_NE(slider, nullptr);
  const QPoint thumb = origin_ + skin::SliderThumb(*slider).center();
  Drag(thumb, origin_ + QPoint(slider->x + slider->width + 40, thumb.y() - origin_.y()));

  // Button page: "Disable" (row 2 of the function list) dropped on the right button.
  Click(At(Str(pages::names::kTabButton)));
  Drag(Row(Str(pages::names::kFunctionList), 2), At(pages::names::ButtonLabel(1)));

  QThread::msleep(2600);  // the deferred writes (200 ms) and the commit (2 s)
  const QJsonObject mouse = MouseAfterTheWindow();
  ASSERT_FALSE(mouse.isEmpty());
  const int level = mouse["activeDpiLevel"].toInt() - 1;  // 1 to 4
  const int maxDpi = mouse["maxDpi"].toInt();
  EXPECT_EQ(mouse["dpiLevels"].toArray()[level].toObject()["x"].toInt(), maxDpi);
  const QJsonObject profile =
      mouse["profiles"].toArray()[mouse["activeProfile"].toInt() - 1].toObject();  // 1 to 5
  const QJsonObject right = profile["buttons"].toArray()[1].toObject();
  EXPECT_EQ(right["label"].toString(), "Disable") << QJsonDocument(right).toJson().toStdString();
}

}  // namespace
}  // namespace vexmo::test
