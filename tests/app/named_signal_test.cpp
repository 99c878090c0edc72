/*
 * Tests a named signal that one object at a time can own, built from a lock file and a Unix socket
 * in a given folder. The part of the name after the last backslash gives the file stem. The first
 * NamedSignal on a name is Owned, and later ones are HeldElsewhere until the owner is destroyed.
 * An owner gets pulses only after listen(), and each arrives as the pulsed signal on Qt's event
 * loop, so one QCoreApplication serves the whole program. The tests also cover file modes and
 * ownership, a stale socket, unusable folders or stems, and callers running as another user.
 */
#include "platform/desktop/named_signal.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "app/qt_test_support.h"
#include "platform/temp_dir.h"

namespace vexmo::platform {
namespace {

// Registered during static initialisation, so gtest builds the QCoreApplication before any test
// and ends it after all of them; the pointer is kept only so that the call runs.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new test::QtCoreEnvironment);

// Only the part after the last backslash, Vexmo4EventClose, names the .lock and .sock files.
constexpr std::string_view kName = "Local\\Vexmo4EventClose";

// Each test gets a fresh temporary folder, so lock and socket files never carry over from one test
// to the next.
class NamedSignalTest : public ::testing::Test {
 protected:
  hid::test::TempDir scratch_;
  const std::filesystem::path& folder() const { return scratch_.path(); }
};

TEST(SignalFileStem, IsTheNamePastTheLastBackslash) {
  EXPECT_EQ(signalFileStem("Local\\Vexmo4EventClose"), "Vexmo4EventClose");
  EXPECT_EQ(signalFileStem("Global\\a\\Vexmo4RestoreEvent"), "Vexmo4RestoreEvent");
  EXPECT_EQ(signalFileStem("Plain"), "Plain");
  // A name ending in a backslash gives an empty stem, and the Unavailable test relies on that.
  EXPECT_EQ(signalFileStem("Local\\"), "");
}

TEST_F(NamedSignalTest, OneOwnerAtATimeAndTheNextTakesOver) {
  auto first = std::make_unique<NamedSignal>(kName, folder());
  ASSERT_EQ(first->state(), NamedSignal::State::Owned) << first->error();
  EXPECT_EQ(first->socketPath(), folder() / "Vexmo4EventClose.sock");
  // Created while first still lives in the same process, so a second object is refused even inside
  // one process.
  NamedSignal second(kName, folder());
  EXPECT_EQ(second.state(), NamedSignal::State::HeldElsewhere);
  // Another name is another signal.
  NamedSignal other("Local\\Vexmo4RestoreEvent", folder());
  EXPECT_EQ(other.state(), NamedSignal::State::Owned);

  // Destroying the owner releases the name, so the next object on the same name becomes Owned.
  first.reset();
  NamedSignal third(kName, folder());
  EXPECT_EQ(third.state(), NamedSignal::State::Owned);
}

TEST_F(NamedSignalTest, APulseReachesOnlyAListeningOwner) {
  NamedSignal owner(kName, folder());
  ASSERT_EQ(owner.state(), NamedSignal::State::Owned);
  int pulses = 0;
  QObject::connect(&owner, &NamedSignal::pulsed, [&pulses] { ++pulses; });

  NamedSignal sender(kName, folder());
  // Before listen() no socket accepts connections, so a pulse from another object fails.
  EXPECT_FALSE(sender.pulse()) << "nobody listens yet";
  EXPECT_FALSE(owner.pulse()) << "the owner does not pulse itself";

  // The handler is connected before listen(), so no pulse can be emitted before it is counted.
  ASSERT_TRUE(owner.listen()) << owner.error();
  EXPECT_TRUE(sender.pulse());
  EXPECT_TRUE(sender.pulse());
  // eventually runs the event loop until both pulses arrive; the extra processEvents then checks
  // that no third emission follows.
  EXPECT_TRUE(test::eventually([&] { return pulses == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(pulses, 2);
}

TEST_F(NamedSignalTest, FilesArePrivateAndTheSocketGoesWithTheOwner) {
  {
    NamedSignal owner(kName, folder());
    ASSERT_TRUE(owner.listen()) << owner.error();
    for (const char* file : {"Vexmo4EventClose.lock", "Vexmo4EventClose.sock"}) {
      struct stat st {};
      ASSERT_EQ(::stat((folder() / file).c_str(), &st), 0) << file;
      // The mask 0777 drops the file-type bits, so only owner read and write may remain.
      EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
      EXPECT_EQ(st.st_uid, ::geteuid()) << file;
    }
  }
  // Destroying the owner removes the socket but keeps the lock file.
  EXPECT_FALSE(std::filesystem::exists(folder() / "Vexmo4EventClose.sock"));
  EXPECT_TRUE(std::filesystem::exists(folder() / "Vexmo4EventClose.lock"));
}

TEST_F(NamedSignalTest, ASocketLeftByADeadOwnerIsReplaced) {
  // What a killed owner leaves: a socket file nobody listens on.
  const std::filesystem::path stale = folder() / "Vexmo4EventClose.sock";
  // Binding creates the socket file; closing it without listening leaves a path that refuses
  // connections.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);

  NamedSignal owner(kName, folder());
  ASSERT_EQ(owner.state(), NamedSignal::State::Owned);
  NamedSignal sender(kName, folder());
  // The new owner has not listened yet, so connecting to the old path still fails.
  EXPECT_FALSE(sender.pulse()) << "a dead socket refuses";

  int pulses = 0;
  QObject::connect(&owner, &NamedSignal::pulsed, [&pulses] { ++pulses; });
  // listen() must succeed although a socket file already stands at the path.
  ASSERT_TRUE(owner.listen()) << owner.error();
  EXPECT_TRUE(sender.pulse());
  EXPECT_TRUE(test::eventually([&] { return pulses == 1; }));
}

TEST_F(NamedSignalTest, UnusableFoldersGiveAnUnavailableSignal) {
  // An empty folder, a missing folder and an empty stem each give Unavailable, and listen() and
  // pulse() then fail.
  NamedSignal noFolder(kName, {});
  EXPECT_EQ(noFolder.state(), NamedSignal::State::Unavailable);
  EXPECT_FALSE(noFolder.listen());
  EXPECT_FALSE(noFolder.pulse());

  NamedSignal missing(kName, folder() / "missing");
  EXPECT_EQ(missing.state(), NamedSignal::State::Unavailable);
  // The error names the folder that could not be used.
  EXPECT_NE(missing.error().find("missing"), std::string::npos) << missing.error();

  NamedSignal noName("Local\\", folder());
  EXPECT_EQ(noName.state(), NamedSignal::State::Unavailable);

  // A socket path longer than the system allows: owned, but cannot listen.
  const std::filesystem::path deep = folder() / std::string(120, 'd');
  // A 120-character folder name pushes the socket path past the size of sun_path. The lock file
  // can still be made, so the name is owned and only listen() fails.
  std::filesystem::create_directory(deep);
  NamedSignal tooLong(kName, deep);
  ASSERT_EQ(tooLong.state(), NamedSignal::State::Owned);
  EXPECT_FALSE(tooLong.listen());
  EXPECT_NE(tooLong.error().find("too long"), std::string::npos) << tooLong.error();
}

TEST_F(NamedSignalTest, OtherUsersCannotPulse) {
  // Acting as another user needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // With the folder closed to others and the socket at 0600, a connection from another user must
  // be refused.
  ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
  NamedSignal owner(kName, folder());
  int pulses = 0;
  QObject::connect(&owner, &NamedSignal::pulsed, [&pulses] { ++pulses; });
  ASSERT_TRUE(owner.listen()) << owner.error();

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, owner.socketPath().c_str());
  // The address is filled before fork. The child switches to gid and uid 65534 and tries to
  // connect, and its exit status reports the result: 0 refused, 1 reached, 2 could not switch
  // user.
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls between fork and exit.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool reached =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::_exit(reached ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the socket";
  // Runs pending events once, so a pulse from a connection that got through would be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(pulses, 0);
}

}  // namespace
}  // namespace vexmo::platform
