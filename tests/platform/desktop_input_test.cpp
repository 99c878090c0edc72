// The desktop input source: the key-code table against the key-scan table,
// the choice of source by session, and under a private X server keys,
// buttons and wheel notches typed by XTest into another client's window.
#include "platform/input/desktop_input.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <QDeadlineTimer>
#include <variant>
#include <vector>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "macro/key_scan_table.h"
#include "macro/recorder.h"
#include "platform/input/x11_desktop_input.h"
#include "platform/input/x11_key_codes.h"
#include "platform/x_test_client.h"

namespace vexmo::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

using macro::ConsumerKeyInput;
using macro::KeyInput;
using macro::MouseInput;
using Event = std::variant<KeyInput, MouseInput, ConsumerKeyInput>;

TEST(X11KeyCodes, EveryKeyOfTheScanTableHasAnXKey) {
  const auto& table = macro::keyScanTable();
  for (int usage = 1; usage < macro::KeyScanTable::kSize; ++usage) {
    const std::uint32_t code = table.scanCode(usage);
    if (code == 0) continue;
    bool found = false;
    for (int keycode = 8; keycode < 256 && !found; ++keycode) {
      const auto key = platform::keyInputForX11Keycode(keycode, true);
      found = key && macro::keyCode(*key) == code;
    }
    EXPECT_TRUE(found) << "usage " << usage << " code " << code;
  }
}

TEST(X11KeyCodes, PrefixesPauseAndMediaKeys) {
  struct Case {
    int keycode;
    std::uint32_t code;
    int usage;
  };
  for (const Case& c : {Case{38, 0x1E, 4},          // A
                        Case{105, 0xE01D, 228},     // Right Ctrl
                        Case{37, 0x1D, 224},        // Left Ctrl
                        Case{127, 197, 72},         // Pause
                        Case{77, 69, 83},           // Num Lock
                        Case{104, 0xE01C, 88},      // keypad Enter
                        Case{118, 0xE052, 73},      // Insert
                        Case{133, 91, 227},         // left Windows key
                        Case{134, 0xE05B, 231}}) {  // right Windows key
    const auto key = platform::keyInputForX11Keycode(c.keycode, false);
    ASSERT_TRUE(key) << c.keycode;
    EXPECT_FALSE(key->down);
    EXPECT_EQ(macro::keyCode(*key), c.code) << c.keycode;
    EXPECT_EQ(macro::usageForScanCode(macro::keyCode(*key)), c.usage) << c.keycode;
  }
  EXPECT_FALSE(platform::keyInputForX11Keycode(123, true));  // Volume +
  EXPECT_EQ(platform::consumerUsageForX11Keycode(123), 0xE9);
  EXPECT_EQ(platform::consumerUsageForX11Keycode(172), 0xCD);  // Play/Pause
  EXPECT_EQ(platform::consumerUsageForX11Keycode(38), 0);
}

TEST(DesktopInputChoice, WaylandAndNoDisplayAreUnavailableWithAReason) {
  for (const platform::DesktopSession& session :
       {platform::DesktopSession{":0", "wayland-0", "wayland"},
        platform::DesktopSession{":0", "", "wayland"}, platform::DesktopSession{"", "", "x11"}}) {
    const auto input = platform::createDesktopInput(session);
    EXPECT_FALSE(input->available());
    EXPECT_FALSE(input->reason().empty());
    EXPECT_EQ(input->fileDescriptor(), -1);
  }
  const auto missing = platform::openX11DesktopInput(":987654");
  EXPECT_FALSE(missing->available());
  EXPECT_NE(missing->reason().find(":987654"), std::string::npos);
}

class Collect final : public macro::InputSink {
 public:
  void onKey(const KeyInput& key) override { events.emplace_back(key); }
  void onMouse(const MouseInput& mouse) override { events.emplace_back(mouse); }
  void onConsumerKey(const ConsumerKeyInput& key) override { events.emplace_back(key); }
  std::vector<Event> events;
};

class DesktopInputUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.start(QProcessEnvironment::systemEnvironment())) << session_.error();
    display_ = session_.environment().value("DISPLAY").toStdString();
    // Another client's window has the keyboard focus and the pointer.
    ASSERT_TRUE(clients_.open(display_, kBoundMs));
  }

  // Polls the source's descriptor until `count` events arrived.
  std::vector<Event> collect(platform::DesktopInput& input, std::size_t count) {
    Collect sink;
    const QDeadlineTimer deadline(kBoundMs);
    while (sink.events.size() < count && !deadline.hasExpired()) {
      pollfd fd{input.fileDescriptor(), POLLIN, 0};
      ::poll(&fd, 1, 100);
      input.processPending(sink);
    }
    return sink.events;
  }

  XSession session_;
  std::string display_;
  XTestClients clients_;
};

TEST_F(DesktopInputUnderX, KeysButtonsAndWheelOfAnotherClientArriveAsMakeCodes) {
  const auto input = platform::createDesktopInput({display_, "", "x11"});
  ASSERT_TRUE(input->available()) << input->reason();
  ASSERT_GE(input->fileDescriptor(), 0);

  clients_.key(38);   // A
  clients_.key(105);  // Right Ctrl
  clients_.key(127);  // Pause
  clients_.key(77);   // Num Lock
  clients_.key(77);   // Num Lock back off
  clients_.key(123);  // Volume +
  clients_.button(1);
  clients_.button(3);
  clients_.button(8);
  clients_.button(9);
  clients_.button(4);
  clients_.button(5);
  clients_.sync();

  const KeyInput pauseDown{0x1D, macro::kKeyPrefixE1, macro::kVirtualKeyPause, true};
  const KeyInput pauseUp{0x1D, macro::kKeyPrefixE1, macro::kVirtualKeyPause, false};
  const std::vector<Event> expected{
      KeyInput{0x1E, 0, 0, true},
      KeyInput{0x1E, 0, 0, false},
      KeyInput{0x1D, macro::kKeyPrefixE0, 0, true},
      KeyInput{0x1D, macro::kKeyPrefixE0, 0, false},
      pauseDown,
      pauseUp,
      KeyInput{0x45, 0, 0, true},
      KeyInput{0x45, 0, 0, false},
      KeyInput{0x45, 0, 0, true},
      KeyInput{0x45, 0, 0, false},
      ConsumerKeyInput{0xE9, true},
      ConsumerKeyInput{0xE9, false},
      MouseInput{macro::kLeftDown, 0},
      MouseInput{macro::kLeftUp, 0},
      MouseInput{macro::kRightDown, 0},
      MouseInput{macro::kRightUp, 0},
      MouseInput{macro::kButton4Down, 0},
      MouseInput{macro::kButton4Up, 0},
      MouseInput{macro::kButton5Down, 0},
      MouseInput{macro::kButton5Up, 0},
      MouseInput{macro::kWheel, 120},
      MouseInput{macro::kWheel, -120},
  };
  EXPECT_EQ(collect(*input, expected.size()), expected);
  EXPECT_EQ(macro::keyCode(pauseDown), 197u);
}

class SteppingHost final : public macro::RecorderHost {
 public:
  std::uint64_t nowMs() override { return now += 10; }
  bool pointerOverStop() override { return false; }
  void recorderChanged() override {}
  void rowInserted(int) override {}
  std::uint64_t now = 1000;
};

TEST_F(DesktopInputUnderX, RecordsWhatIsTypedIntoAnotherClient) {
  const auto input = platform::createDesktopInput({display_, "", "x11"});
  ASSERT_TRUE(input->available()) << input->reason();
  macro::MacroEditor editor;
  SteppingHost host;
  macro::MacroRecorder recorder(editor, host, macro::kDefaultRecordHotkey);
  recorder.setRecordPauses(false);
  recorder.startRecording();

  clients_.key(76);   // F10: starts
  clients_.key(38);   // A
  clients_.key(105);  // Right Ctrl
  clients_.key(127);  // Pause
  clients_.key(77);   // Num Lock
  clients_.key(77);
  clients_.key(121);  // Mute
  clients_.button(3);
  clients_.button(5);
  clients_.key(76);  // F10: stops
  clients_.sync();

  const QDeadlineTimer deadline(kBoundMs);
  while (recorder.mode() != macro::RecordingMode::Idle && !deadline.hasExpired()) {
    pollfd fd{input->fileDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, 100);
    input->processPending(recorder);
  }
  EXPECT_EQ(editor.body(), (std::vector<std::uint8_t>{
                               0x04, 0x83, 4,    0x84, 4,    0x83, 228,  0x84, 228,  0x83,
                               72,   0x84, 72,   0x83, 83,   0x84, 83,   0x83, 83,   0x84,
                               83,   0x85, 0xE2, 0x00, 0x85, 0x00, 0x00, 0x22, 0x42, 0x7F}));
}

}  // namespace
}  // namespace vexmo::test
