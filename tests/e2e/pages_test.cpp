// The pages end to end: `vexmo --hid remote:SOCKET` against `vexmo-emu --listen
// SOCKET` under a private X server, clicked and dragged with xdotool at the
// places the pages give their elements, keys typed into another X client with
// XTest; the mouse is read back with `vexmoctl` on the same socket.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "pages/element_names.h"
#include "platform/temp_dir.h"
#include "platform/x_test_client.h"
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

  // The colour at `at` (window coordinates) of page `page` of a connected
  // mouse, composed offscreen from the same pages and pictures.
  QString ExpectedPixel(int page, QPoint at) {
    skin::WindowPainter painter(layout_);
    painter.LoadDefaultImages();
    painter.SetPaintingEnabled(true);
    pages::SwitchPage(layout_, page, true, 1);
    const QImage frame = painter.ComposeFrame(false);
    return QColor(frame.pixel(at)).name().mid(1).toUpper();
  }
  // The colour of element `name` at `offset` in the control panel.
  QString ExpectedControlPanelPixel(const std::string& name, QPoint offset) {
    const skin::_SKIN_ELEMENT* e = layout_.FindElement(name);
    return ExpectedPixel(pages::kPageControlPanel, QPoint(e->x, e->y) + offset);
  }

  // The panel of the one mouse appears after the first re-detection; the
  // settings tabs once the mouse is connected and every setting read.
  void Connect() {
    const QPoint panel = At("device 0");
    const QPoint noPanel = panel + QPoint(0, 200);  // where a second mouse's panel would be
    ASSERT_TRUE(eventually([&] { return Pixel(panel) != Pixel(noPanel); }));
    // The DPI tab as the control panel shows it, drawn here from the same pages.
    const QPoint inTab(4, 8);
    const QString shownTab = ExpectedControlPanelPixel(Str(pages::names::kTabDpi), inTab);
    Click(panel);
    ASSERT_TRUE(eventually([&] {
      return Pixel(At(Str(pages::names::kTabDpi), inTab)) == shownTab;
    })) << shownTab.toStdString();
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

  // The screen's pixels in `area` as text, one line per pixel.
  QString Area(QRect area) const {
    return x_.run("import", {"-window", "root", "-crop",
                             QString("%1x%2+%3+%4")
                                 .arg(area.width())
                                 .arg(area.height())
                                 .arg(area.left())
                                 .arg(area.top()),
                             "-depth", "8", "txt:-"});
  }
  // Whether every pixel of `area` is white.
  bool White(QRect area) const {
    const QStringList pixels = Area(area).split('\n', Qt::SkipEmptyParts).mid(1);
    return pixels.size() == area.width() * area.height() &&
           std::all_of(pixels.begin(), pixels.end(),
                       [](const QString& pixel) { return pixel.contains("#FFFFFF"); });
  }
  void Keys(const QStringList& keys) const { x_.run("xdotool", QStringList{"key"} + keys); }

  // vexmoctl's JSON answer on the same socket, beside the running window.
  QJsonObject Ctl(const QStringList& args) const {
    QProcess ctl;
    ctl.setProcessEnvironment(x_.environment());
    ctl.start(VEXMO_BIN_DIR "/vexmoctl",
              QStringList{"--hid", "remote:" + socket_, "--json"} + args);
    EXPECT_TRUE(ctl.waitForFinished(kBoundMs));
    return QJsonDocument::fromJson(ctl.readAllStandardOutput()).object();
  }
  // The stored macro of `slot`: its directory entry, and the bytes of its
  // instructions as the mouse's memory holds them; nothing while it is empty.
  std::optional<std::pair<QJsonObject, QByteArray>> StoredMacro(int slot) const {
    for (const QJsonValue entry : Ctl({"macro", "list"})["macros"].toArray()) {
      if (entry["slot"].toInt() != slot) continue;
      QByteArray bytes;
      for (const QJsonValue instruction :
           Ctl({"macro", "show", QString::number(slot)})["instructions"].toArray()) {
        for (const QJsonValue b : instruction["bytes"].toArray()) {
          bytes.append(static_cast<char>(b.toInt()));
        }
      }
      return std::pair(entry.toObject(), bytes);
    }
    return std::nullopt;
  }

  // The editor saved into the empty slot of memory row `row` (slot `row`, the
  // slots before it taken): the stored macro, once the mouse holds it.
  std::optional<std::pair<QJsonObject, QByteArray>> SaveEditorInto(int row) const {
    x_.run("xdotool", {"windowactivate", "--sync", QString::fromStdString(window_)});
    Click(Row(Str(pages::names::kStoredList), row));
    Click(At(Str(pages::names::kSaveMacro)));
    std::optional<std::pair<QJsonObject, QByteArray>> saved;
    eventually([&] { return (saved = StoredMacro(row)).has_value(); });
    return saved;
  }

  // A file dialog of the window is in front: `path` typed into its name field
  // is accepted; Enter again while the dialog stays (a completion list may
  // take the first).
  void ChooseInFileDialog(const QString& path, const std::function<bool()>& chosen) {
    ASSERT_TRUE(eventually([&] {
      const std::string active = x_.activeWindow();
      const std::vector<std::string> own = x_.windowsOfClass("^vexmo$");
      return !active.empty() && active != window_ &&
             std::find(own.begin(), own.end(), active) != own.end();
    }));
    const std::string dialog = x_.activeWindow();
    Keys({"ctrl+a"});
    x_.run("xdotool", {"type", "--delay", "20", path});
    ASSERT_TRUE(eventually([&] {
      if (chosen()) return true;
      if (x_.activeWindow() == dialog) Keys({"Return"});
      return eventually(chosen, 2000);
    }));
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
  ASSERT_NO_FATAL_FAILURE(Connect());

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

// Not in the ThreadSanitizer build: there the program processes run with their
// reports off (the window's threads are checked in-process), this process's only
// threads decode the pages' pictures as the in-process tests do too, and the
// chain of dialogs and processes once outlasted the test's time limit under the
// sanitizer's load.
#if !defined(__SANITIZE_THREAD__)
TEST_F(PagesE2E, AMacroRecordedInAnotherWindowIsSavedExportedAndImported) {
  ASSERT_TRUE(Ctl({"macro", "list"})["macros"].toArray().isEmpty()) << "a mouse without macros";
  ASSERT_NO_FATAL_FAILURE(Connect());
  Click(At(Str(pages::names::kTabMacro)));
  // A point of the recording prompt's box, between the memory list and the editor.
  const QPoint inPrompt(330, 322);
  const QString idle = ExpectedPixel(pages::kPageMacros, inPrompt);
  ASSERT_TRUE(eventually([&] { return Pixel(origin_ + inPrompt) == idle; })) << "the macro page";

  // No pauses: the recording is then the same whatever the machine's load. The
  // check box (unchecked as the pages are made) answers at its box only.
  const skin::_SKIN_ELEMENT* check = layout_.FindElement(Str(pages::names::kRecordCheck));
  const QPoint box(6, check->height / 2);
  const QString unchecked = ExpectedPixel(pages::kPageMacros, QPoint(check->x, check->y) + box);
  ASSERT_NE(Pixel(At(Str(pages::names::kRecordCheck), box)), unchecked);
  Click(At(Str(pages::names::kRecordCheck), box));
  ASSERT_TRUE(
      eventually([&] { return Pixel(At(Str(pages::names::kRecordCheck), box)) == unchecked; }));

  Click(At(Str(pages::names::kRecord)));
  ASSERT_TRUE(eventually([&] { return Pixel(origin_ + inPrompt) != idle; }))
      << "the recording is armed";

  // Another X client holds the focus, away from the window: keys typed there
  // are the desktop's, never the window's.
  XTestClients typist;
  ASSERT_TRUE(typist.open(x_.environment().value("DISPLAY").toStdString(), kBoundMs, 1080, 824));
  typist.key(76);   // F10: starts
  typist.key(105);  // Right Ctrl
  typist.key(38);   // A
  typist.key(76);   // F10: stops
  typist.sync();
  ASSERT_TRUE(eventually([&] { return Pixel(origin_ + inPrompt) == idle; }))
      << "the recording has stopped";
  // Mode, Right Ctrl (usage 228) down and up, A (usage 4) down and up.
  const QByteArray recorded("\x04\x83\xE4\x84\xE4\x83\x04\x84\x04", 9);

  // The first memory row (slot 0, empty) selected, then the save button.
  const auto first = SaveEditorInto(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->second.toHex(), recorded.toHex());
  EXPECT_EQ(first->first["name"].toString(), "Unknown 01");
  EXPECT_EQ(first->first["size"].toInt(), recorded.size() + 1);  // the end byte
  EXPECT_EQ(first->first["end"].toInt() - first->first["start"].toInt() + 1, recorded.size() + 1);
  EXPECT_EQ(first->first["mode"].toInt(), 0x04);
  // The new row's name editor (white) opens once the list is rebuilt; Escape keeps the name.
  const std::string stored = Str(pages::names::kStoredList);
  const skin::_SKIN_ELEMENT* list = layout_.FindElement(stored);
  const QPoint nameEnd = Row(stored, 0) + QPoint(list->width / 2 - 30, 0);
  ASSERT_TRUE(eventually([&] { return White(QRect(nameEnd, QSize(12, 2))); }));
  Keys({"Escape"});
  ASSERT_TRUE(eventually([&] { return !White(QRect(nameEnd, QSize(12, 2))); }));

  // The editor's size next to the memory gauge, as the recorded macro shows it.
  const skin::_SKIN_ELEMENT* size = layout_.FindElement(Str(pages::names::kEditorSize));
  const QRect sizeLabel(origin_ + QPoint(size->x, size->y), QSize(size->width, size->height));
  const QString recordedSize = Area(sizeLabel);

  // Export through the window's file dialog: the 18 bytes of the file's magic,
  // the body's length, the body.
  const std::filesystem::path file = scratch_.path() / "recorded.mf";
  Click(At(Str(pages::names::kExport)));
  const auto fileBytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  };
  const QByteArray magic("\xFF\xFE\xFF\x07_\0@\0_\0M\0F\0005\0_\0", 18);
  const QByteArray expectedFile = magic + QByteArray("\x09\0\0\0", 4) + recorded;
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(QString::fromStdString(file.string()),
                                             [&] { return fileBytes() == expectedFile; }));
  EXPECT_EQ(fileBytes().toHex(), expectedFile.toHex());

  // A cleared editor, the file imported through the window's open dialog, and
  // the editor saved into the next empty slot (row 1: slot 1).
  // (A click that reaches the window while its dialog is going is lost: Clear
  // is clicked again until the editor is empty.)
  ASSERT_TRUE(eventually([&] {
    if (Area(sizeLabel) != recordedSize) return true;
    Click(At(Str(pages::names::kClearMacro)));
    return eventually([&] { return Area(sizeLabel) != recordedSize; }, 2000);
  }));
  Click(At(Str(pages::names::kImport)));
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(QString::fromStdString(file.string()),
                                             [&] { return Area(sizeLabel) == recordedSize; }));
  const auto second = SaveEditorInto(1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->second.toHex(), recorded.toHex());
  EXPECT_EQ(second->first["name"].toString(), "Unknown 02");
  EXPECT_EQ(second->first["size"].toInt(), recorded.size() + 1);
  EXPECT_NE(second->first["start"].toInt(), first->first["start"].toInt());
}
#endif

}  // namespace
}  // namespace vexmo::test
