/*
 * Drives RemoteBackend, the client side of a line-based protocol over a Unix socket, against two
 * kinds of peer: a ScriptServer that gives the usual replies except for one scripted verb, and a
 * real RemoteServer in front of a FakeBackend. The parameterised cases tie each reply to an
 * operation's result. They also check whether the connection survives, by counting "HELLO 1"
 * greetings: a new connection greets again. Other tests pin the exact request text and order,
 * time-outs, the flock lock file beside the socket, event-line parsing and the reopening of the
 * event connection. The RemoteServer tests cover its connection limit, failed accepts and refusing
 * a non-socket path.
 */
#include "platform/hid/remote_backend.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/event_collector.h"
#include "platform/fake_backend.h"
#include "platform/hid/remote_server.h"
#include "platform/script_server.h"
#include "platform/temp_dir.h"

namespace vexmo::hid {
namespace {

using test::EventCollector;
using test::FakeBackend;
using test::ScriptServer;
using test::TempDir;

const InterfaceInfo kVendor{"dev#mi_01&col02#1", 0x3F5A, 0x0098, 0xFF12, 1, 9, 9};
const InterfaceInfo kMouse{"dev#mi_00#1", 0x3F5A, 0x0098, 1, 2, 0, 8};
// Carries kVendor's seven fields with the hex ids in decimal, for example 0x3F5A = 16218 and
// 0xFF12 = 65298; the test at 179 expects enumerate to turn this line back into kVendor exactly.
const std::string kDevLine = "DEV dev#mi_01&col02#1 16218 152 65298 1 9 9\n";

// Answers like a well-behaved device side, except for the verb the test scripts.
struct Script {
  std::string verb;   // first word of the request to answer specially
  std::string reply;  // that reply; "<close>" closes the connection
};

// An empty reply string sends nothing but keeps the connection open, while "<close>" returns
// nullopt and ends it; the time-out test relies on that difference. A Script with an empty verb
// matches only an empty or space-led request, so {"", ""} acts as the plain device side.
ScriptServer::Responder scripted(Script script) {
  return [script](const std::string& request) -> std::optional<std::string> {
    // When there is no space, find gives npos and substr keeps the whole request, so "ENUM" yields
    // "ENUM" and "HELLO 1" yields "HELLO".
    const std::string verb = request.substr(0, request.find(' '));
    if (verb == script.verb) {
      if (script.reply == "<close>") return std::nullopt;
      return script.reply;
    }
    if (verb == "HELLO") return "OK 1\n";
    if (verb == "ENUM") return kDevLine + "END\n";
    // Nine bytes in hex, the same as kReply, to fill the nine-byte report used by run.
    if (verb == "GETF") return "OK 000102030405060708\n";
    if (verb == "STR") return "OK 5634\n";
    return "OK\n";
  };
}

// What one operation against the device side gave.
struct Outcome {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
};

enum class Op { Open, SetFeature, GetFeature, String, Enumerate };

// Opens through OpenInterface, whose scope end sends CLOSE (see 189), so each non-enumerate
// operation pays for its own open and close. Only Op::Open stops after the open; the others need
// it to succeed first.
Outcome run(RemoteBackend& backend, Op op) {
  if (op == Op::Enumerate) {
    const auto list = backend.enumerate();
    return {!list.empty(), {}};
  }
  OpenInterface iface(backend, kVendor.path);
  if (!iface || op == Op::Open) return {static_cast<bool>(iface), {}};
  // Byte 0 is 0, so a GETF with this buffer goes on the wire as length 9 and report id 0.
  std::array<std::uint8_t, 9> report{0, 0x02, 0x00, 0xFC, 0xFF, 0, 0, 0, 0x12};
  switch (op) {
    case Op::SetFeature:
      return {backend.setFeature(iface.handle(), report), {}};
    case Op::GetFeature: {
      const bool ok = backend.getFeature(iface.handle(), report);
      // The result's bytes are the buffer after the read, so they hold what the reply decoded
      // into.
      return {ok, {report.begin(), report.end()}};
    }
    case Op::String: {
      const auto s = backend.indexedString(iface.handle(), 120);
      return {s.has_value(), s.value_or(std::vector<std::uint8_t>{})};
    }
    default:
      return {};
  }
}

struct ReplyCase {
  const char* name;
  Op op;
  Script script;
  bool ok;
  std::vector<std::uint8_t> bytes;
  // True when the broken reply makes the backend drop its connection; an ERR line is well-formed
  // and keeps it.
  bool reconnects;  // the next operation opens a new connection
};

class RemoteReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RemoteReplies, OperationResultFollowsTheReply) {
  TempDir dir;
  const ReplyCase& c = GetParam();
  ScriptServer server(dir / "s", scripted(c.script));
  RemoteBackend backend(dir / "s");
  const Outcome out = run(backend, c.op);
  EXPECT_EQ(out.ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(out.bytes, c.bytes);
  }

  // The source stays usable: the next operation works (unless the device side
  // keeps answering the same way), on a new connection only when the last one broke.
  const bool repeats = c.script.verb == "HELLO" || (c.op == Op::Enumerate && !c.ok);
  // With HELLO scripted, every new connection fails its greeting. With a failing ENUM case, the
  // follow-up enumerate gets the same bad reply. Either way the list stays empty. For example,
  // EnumNoEnd reconnects, sends ENUM again, is closed again and returns 0 devices.
  EXPECT_EQ(backend.enumerate().size(), repeats ? 0u : 1u);
  const auto requests = server.requests();
  // Two greetings mean the follow-up enumerate ran on a new connection. One means it reused the
  // first.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "HELLO 1"), c.reconnects ? 2 : 1);
}

const std::vector<std::uint8_t> kReply{0, 1, 2, 3, 4, 5, 6, 7, 8};

// Open and set need exactly "OK\n": extra words, lower case or an empty line count as protocol
// errors that drop the connection. GETF needs exactly 18 hex digits after a single space to fill
// nine bytes, in either letter case. "OK -" is an empty string. A DEV line fails with six fields,
// with 65536 or with -1 in its second field.
INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteReplies,
    ::testing::Values(
        ReplyCase{"OpenOk", Op::Open, {"OPEN", "OK\n"}, true, {}, false},
        ReplyCase{"OpenErr", Op::Open, {"OPEN", "ERR in use\n"}, false, {}, false},
        ReplyCase{"OpenOkWithExtra", Op::Open, {"OPEN", "OK 1\n"}, false, {}, true},
        ReplyCase{"OpenLowerCase", Op::Open, {"OPEN", "ok\n"}, false, {}, true},
        ReplyCase{"OpenEmptyLine", Op::Open, {"OPEN", "\n"}, false, {}, true},
        ReplyCase{"OpenClosed", Op::Open, {"OPEN", "<close>"}, false, {}, true},
        ReplyCase{"HelloOtherVersion", Op::Open, {"HELLO", "OK 2\n"}, false, {}, true},
        ReplyCase{"HelloErr", Op::Open, {"HELLO", "ERR no\n"}, false, {}, true},
        ReplyCase{"SetOk", Op::SetFeature, {"SETF", "OK\n"}, true, {}, false},
        ReplyCase{"SetErr", Op::SetFeature, {"SETF", "ERR stall\n"}, false, {}, false},
        ReplyCase{"SetGarbage", Op::SetFeature, {"SETF", "DONE\n"}, false, {}, true},
        ReplyCase{"SetClosed", Op::SetFeature, {"SETF", "<close>"}, false, {}, true},
        ReplyCase{
            "GetOk", Op::GetFeature, {"GETF", "OK 000102030405060708\n"}, true, kReply, false},
        ReplyCase{"GetUpperCaseHex",
                  Op::GetFeature,
                  {"GETF", "OK 00010203040506070A\n"},
                  true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 10},
                  false},
        ReplyCase{"GetShort", Op::GetFeature, {"GETF", "OK 0001020304050607\n"}, false, {}, true},
        ReplyCase{
            "GetLong", Op::GetFeature, {"GETF", "OK 00010203040506070809\n"}, false, {}, true},
        ReplyCase{
            "GetOddDigits", Op::GetFeature, {"GETF", "OK 00010203040506070\n"}, false, {}, true},
        ReplyCase{
            "GetNotHex", Op::GetFeature, {"GETF", "OK 0001020304050607zz\n"}, false, {}, true},
        ReplyCase{"GetNoBytes", Op::GetFeature, {"GETF", "OK\n"}, false, {}, true},
        ReplyCase{
            "GetTwoSpaces", Op::GetFeature, {"GETF", "OK  000102030405060708\n"}, false, {}, true},
        ReplyCase{"GetErr", Op::GetFeature, {"GETF", "ERR timeout\n"}, false, {}, false},
        ReplyCase{"GetClosed", Op::GetFeature, {"GETF", "<close>"}, false, {}, true},
        ReplyCase{"StringOk", Op::String, {"STR", "OK 56340d\n"}, true, {0x56, 0x34, 0x0D}, false},
        ReplyCase{"StringEmpty", Op::String, {"STR", "OK -\n"}, true, {}, false},
        ReplyCase{"StringErr", Op::String, {"STR", "ERR none\n"}, false, {}, false},
        ReplyCase{"StringBad", Op::String, {"STR", "OK 5\n"}, false, {}, true},
        ReplyCase{"EnumOk", Op::Enumerate, {"ENUM", kDevLine + "END\n"}, true, {}, false},
        ReplyCase{
            "EnumFieldMissing", Op::Enumerate, {"ENUM", "DEV p 1 2 3 4 9\nEND\n"}, false, {}, true},
        ReplyCase{"EnumOutOfRange",
                  Op::Enumerate,
                  {"ENUM", "DEV p 65536 2 3 4 9 9\nEND\n"},
                  false,
                  {},
                  true},
        ReplyCase{
            "EnumNegative", Op::Enumerate, {"ENUM", "DEV p -1 2 3 4 9 9\nEND\n"}, false, {}, true},
        ReplyCase{"EnumNoEnd", Op::Enumerate, {"ENUM", "<close>"}, false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs one whole session on one connection, so HELLO appears once before every command.
TEST(RemoteBackend, SendsTheRequestsOfOneCommandInOrder) {
  TempDir dir;
  ScriptServer server(dir / "s", scripted({"", ""}));
  {
    RemoteBackend backend(dir / "s");
    ASSERT_EQ(backend.enumerate(), std::vector<InterfaceInfo>{kVendor});
    OpenInterface iface(backend, kVendor.path);
    ASSERT_TRUE(iface);
    // No request for this appears in the list at 189, so the capabilities come from the
    // enumeration.
    EXPECT_EQ(backend.capabilities(iface.handle()), kVendor);
    std::array<std::uint8_t, 9> report{0, 0x09, 0x00, 0x1A, 0, 0, 0, 0, 0};
    EXPECT_TRUE(backend.setFeature(iface.handle(), report));
    // The first byte becomes the report id in the GETF request, here " 9 0".
    report[0] = 0;
    EXPECT_TRUE(backend.getFeature(iface.handle(), report));
    EXPECT_TRUE(backend.indexedString(iface.handle(), 199));
  }
  // The report is sent whole in lower-case hex (0x1A as "1a"). CLOSE comes from OpenInterface and
  // then BYE from the backend, because the inner scope destroys iface before backend.
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{
                "HELLO 1", "ENUM", "OPEN " + kVendor.path,
                "SETF " + kVendor.path + " 0009001a0000000000", "GETF " + kVendor.path + " 9 0",
                "STR " + kVendor.path + " 199", "CLOSE " + kVendor.path, "BYE"}));
}

// A handle belongs to the connection it was opened on. Once that connection breaks, no new
// connection is made for the handle and nothing is sent for it, not even CLOSE, and no second
// HELLO appears.
TEST(RemoteBackend, HandlesOfABrokenConnectionFailWithoutTraffic) {
  TempDir dir;
  ScriptServer server(dir / "s", scripted({"GETF", "<close>"}));
  RemoteBackend backend(dir / "s");
  // Opened without OpenInterface so that close at 206 can be checked to send nothing.
  const Handle h = backend.open(kVendor.path);
  ASSERT_NE(h, kInvalidHandle);
  std::array<std::uint8_t, 9> report{};
  EXPECT_FALSE(backend.getFeature(h, report));
  // The device side forgot the handle with the connection: nothing is sent for it.
  EXPECT_FALSE(backend.setFeature(h, report));
  backend.close(h);
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"HELLO 1", "OPEN " + kVendor.path,
                                                         "GETF " + kVendor.path + " 9 0"}));
}

// With no server at the path, open fails, the error names the socket path, and enumerate gives an
// empty list.
TEST(RemoteBackend, UnreachableSourceNamesTheSocket) {
  TempDir dir;
  RemoteBackend backend(dir / "nobody");
  std::string error;
  EXPECT_EQ(backend.open(kVendor.path, &error), kInvalidHandle);
  EXPECT_NE(error.find(dir / "nobody"), std::string::npos) << error;
  EXPECT_TRUE(backend.enumerate().empty());
}

// A device side that takes a request and never answers it: the operation
// fails once the time-out has passed, says so where it can, and drops the
// connection, so the next operation greets again on a new one.
TEST(RemoteBackend, ARequestNeverAnsweredFailsAfterTheTimeout) {
  using std::chrono::milliseconds;
  // Shared by reference with the SETF and GETF lambdas below.
  std::array<std::uint8_t, 9> report{};
  // The figure follows the 50 ms time-out passed at 246.
  const std::string timedOut = "did not answer within 50 ms";
  struct Case {
    const char* verb;
    std::function<bool(RemoteBackend&, std::string&)> run;
  };
  // Each case leaves one verb unanswered. SETF, GETF and STR first open, which is answered, so
  // their wait falls on the scripted verb.
  const Case cases[] = {
      {"HELLO", [](RemoteBackend& b, std::string& e) { return b.connect(&e); }},
      {"ENUM", [](RemoteBackend& b, std::string&) { return !b.enumerate().empty(); }},
      {"OPEN",
       [](RemoteBackend& b, std::string& e) { return b.open(kVendor.path, &e) != kInvalidHandle; }},
      {"SETF",
       [&](RemoteBackend& b, std::string&) { return b.setFeature(b.open(kVendor.path), report); }},
      {"GETF",
       [&](RemoteBackend& b, std::string&) { return b.getFeature(b.open(kVendor.path), report); }},
      {"STR", [](RemoteBackend& b,
                 std::string&) { return b.indexedString(b.open(kVendor.path), 1).has_value(); }},
  };
  // A fresh directory and server for each case, so the greeting count covers only that case.
  for (const Case& c : cases) {
    TempDir dir;
    ScriptServer server(dir / "s", scripted({c.verb, ""}));  // "" answers nothing
    // The time-out given here replaces kRequestTimeout, so the failure comes after 50 ms and not
    // 10 s.
    RemoteBackend backend(dir / "s", milliseconds(50));
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.run(backend, error)) << c.verb;
    // A loose bound: it only shows that the default time-out was not the one waited on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.verb;
    // Only connect and open take an error string in these lambdas, so only they can be checked for
    // the time-out text.
    if (std::string(c.verb) == "HELLO" || std::string(c.verb) == "OPEN") {
      EXPECT_NE(error.find(timedOut), std::string::npos) << c.verb << ": " << error;
    }
    // Every greeting goes unanswered, so no new connection could succeed.
    if (std::string(c.verb) == "HELLO") continue;
    // A new connection, greeted again.
    EXPECT_TRUE(backend.connect(&error)) << c.verb << ": " << error;
    const auto requests = server.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "HELLO 1"), 2) << c.verb;
  }
  // The figure the program uses.
  EXPECT_EQ(RemoteBackend::kRequestTimeout, std::chrono::seconds(10));
}

// Two backends stand for two processes: every client of one socket shares the
// lock file beside it.
TEST(RemoteBackend, TheAccessLockIsAnFlockBesideTheSocket) {
  TempDir dir;
  const std::string socket = (dir.path() / "mouse.sock").string();
  RemoteBackend first(socket), second(socket), elsewhere((dir.path() / "other.sock").string());
  auto held = first.tryLockAccess(kVendor.path);
  ASSERT_TRUE(held.hold);
  // The same backend can lock a second path while holding the first. This hold is a temporary and
  // ends with the statement, yet 274 shows that `held` is still in force.
  EXPECT_TRUE(first.tryLockAccess(kMouse.path).hold);
  const auto other = second.tryLockAccess(kMouse.path);
  EXPECT_FALSE(other.hold);
  // busy tells a lock held elsewhere apart from other failures.
  EXPECT_TRUE(other.busy);
  // Another socket has its own lock file, so it does not contend.
  EXPECT_TRUE(elsewhere.tryLockAccess(kVendor.path).hold);
  held.hold.reset();
  // Lock on a different path than the one second was refused, after held is released: the lock is
  // per socket, not per interface.
  EXPECT_TRUE(second.tryLockAccess(kVendor.path).hold);
  EXPECT_TRUE(std::filesystem::exists(socket + ".lock"));
}

TEST(RemoteBackend, EventLinesReachTheSinkAndBadOnesAreSkipped) {
  TempDir dir;
  ScriptServer server(dir / "s", scripted({"", ""}));
  EventCollector events;  // outlives the backend that feeds it
  RemoteBackend backend(dir / "s");
  backend.setEventSink(events.sink());
  // The INPUT hex 0012050302 gives {0, 0x12, 5, 3, 2}. The ARRIVE with no path, the unknown NOISE
  // verb and the non-hex INPUT are skipped, and the lines after them still reach the sink.
  server.pushEvent("INPUT dev#mi_01&col02#1 0012050302\nARRIVE\nNOISE x\nINPUT p zz\n");
  server.pushEvent("ARRIVE dev#mi_00#1\nREMOVE dev#mi_00#1\n");
  // Exactly three events are expected from both pushes: the valid INPUT, ARRIVE and REMOVE lines.
  EXPECT_EQ(events.waitFor(3),
            (std::vector<Event>{{Event::Kind::Input, kVendor.path, {0, 0x12, 5, 3, 2}},
                                {Event::Kind::Arrival, kMouse.path, {}},
                                {Event::Kind::Removal, kMouse.path, {}}}));
}

TEST(RemoteBackend, TheNextOperationReopensAnEndedEventConnection) {
  TempDir dir;
  ScriptServer server(dir / "s", scripted({"", ""}));
  EventCollector events;  // outlives the backend that feeds it
  RemoteBackend backend(dir / "s");
  backend.setEventSink(events.sink());
  server.pushEvent("ARRIVE first\n");
  ASSERT_EQ(events.waitFor(1).size(), 1u);
  // Ends the event connection from the server side. The backend does not reopen it by itself; a
  // later command does.
  server.dropEvents();
  // Commands go on; one of them, once the end has been seen, connects again.
  while (!server.hasEvents()) ASSERT_EQ(backend.enumerate().size(), 1u);
  // Can only arrive over the event connection reopened by one of the enumerates.
  server.pushEvent("REMOVE first\n");
  EXPECT_EQ(events.waitFor(2), (std::vector<Event>{{Event::Kind::Arrival, "first", {}},
                                                   {Event::Kind::Removal, "first", {}}}));
}

// The server in front of a backend, and the client in front of the server.
class RemoteRoundTrip : public ::testing::Test {
 protected:
  // Starts listening before each test body, and stops the test with the error text if that fails.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.start(dir_ / "s", &error)) << error;
  }
  // Members are destroyed in reverse order, so server_ goes before the device_ it serves, and dir_
  // outlives both.
  TempDir dir_;
  // Lists kMouse before kVendor, the order enumerate returns at 328.
  FakeBackend device_{{kMouse, kVendor}};
  RemoteServer server_{device_};
};

TEST_F(RemoteRoundTrip, ServesTheBackendAndOpensExactlyWhereTheProgramDoes) {
  // Includes non-printing bytes, which the hex string transport must pass unchanged.
  device_.setString(120, {'V', '4', 60, 8, 1, 1, 0, 56});
  {
    RemoteBackend backend(dir_ / "s");
    EXPECT_EQ(backend.enumerate(), (std::vector<InterfaceInfo>{kMouse, kVendor}));
    OpenInterface iface(backend, kVendor.path);
    ASSERT_TRUE(iface);
    const std::array<std::uint8_t, 9> request{0, 0x01, 0x03, 0, 2, 0, 0, 0, 0x12};
    ASSERT_TRUE(backend.setFeature(iface.handle(), request));
    std::array<std::uint8_t, 9> reply{};
    ASSERT_TRUE(backend.getFeature(iface.handle(), reply));
    // FakeBackend hands back the last report set, so equality shows both directions of the round
    // trip.
    EXPECT_EQ(reply, request);
    EXPECT_EQ(backend.indexedString(iface.handle(), 120),
              (std::vector<std::uint8_t>{'V', '4', 60, 8, 1, 1, 0, 56}));
    // No string is set for index 199, so the device side reports failure.
    EXPECT_FALSE(backend.indexedString(iface.handle(), 199));
    device_.setFailIo(true);
    EXPECT_FALSE(backend.getFeature(iface.handle(), reply));
    std::string error;
    EXPECT_EQ(backend.open("dev#missing", &error), kInvalidHandle);
    EXPECT_NE(error.find("no such interface"), std::string::npos) << error;
  }
  // Enumeration, feature I/O, the failed string read and the open of a missing path leave no
  // entry. One remote open maps to exactly one device open, and the scope end to one close.
  EXPECT_EQ(device_.calls(),
            (std::vector<std::string>{"open " + kVendor.path, "close " + kVendor.path}));
}

// Both handles come from raw open and are never closed by the client.
TEST_F(RemoteRoundTrip, HandlesLeftOpenAreClosedWhenTheConnectionEnds) {
  {
    RemoteBackend backend(dir_ / "s");
    ASSERT_NE(backend.open(kVendor.path), kInvalidHandle);
    ASSERT_NE(backend.open(kMouse.path), kInvalidHandle);
  }
  server_.stop();
  EXPECT_EQ(device_.openCount(), 0u);
}

// Each backend opens its own event connection once a sink is set. The wait at the next line makes
// sure both are registered before anything is sent, since an event published earlier would miss a
// connection not yet counted.
TEST_F(RemoteRoundTrip, ForwardsBackendEventsToEveryEventConnection) {
  EventCollector a, b;
  RemoteBackend first(dir_ / "s"), second(dir_ / "s");
  first.setEventSink(a.sink());
  second.setEventSink(b.sink());
  while (server_.eventConnectionCount() < 2) std::this_thread::yield();
  const std::vector<Event> sent{{Event::Kind::Arrival, kVendor.path, {}},
                                {Event::Kind::Input, kVendor.path, {0, 0x12, 7, 3, 0xFF}},
                                {Event::Kind::Removal, kVendor.path, {}}};
  // publish injects an event at the server, while emit goes through the device's own event path.
  // Both must reach both sinks in sending order.
  server_.publish(sent[0]);
  device_.emit(sent[1]);
  device_.emit(sent[2]);
  EXPECT_EQ(a.waitFor(3), sent);
  EXPECT_EQ(b.waitFor(3), sent);
}

// Four threads share one backend and its single connection. Each thread does 50 rounds of open,
// set, get and close.
TEST_F(RemoteRoundTrip, RequestsFromSeveralThreadsAreSerialised) {
  RemoteBackend backend(dir_ / "s");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads use the vendor interface and even threads the mouse.
      const std::string& path = t % 2 ? kVendor.path : kMouse.path;
      for (int i = 0; i < 50; ++i) {
        OpenInterface iface(backend, path);
        std::array<std::uint8_t, 9> report{0, static_cast<std::uint8_t>(t), 1, 2, 3, 4, 5, 6, 7};
        if (!iface || !backend.setFeature(iface.handle(), report) ||
            !backend.getFeature(iface.handle(), report)) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // 4 × 50 × 2 = 400 device calls: one open and one close per round, since feature I/O leaves no
  // entry in calls.
  EXPECT_EQ(device_.calls().size(), 4u * 50 * 2);
}

}  // namespace
}  // namespace vexmo::hid

namespace vexmo::hid {
namespace {

// A raw client: connects, greets and reads the one reply line.
std::string greet(const std::string& socket, UniqueFd* keep = nullptr) {
  // Passes no error string; a failed connect is reported as "<no connection>".
  UniqueFd fd = connectUnix(socket, nullptr);
  if (!fd) return "<no connection>";
  // A refused connection may be closed before the greeting is written; its
  // one line is there to read all the same.
  writeAll(fd.get(), "HELLO 1\n");
  // Five seconds is long enough that "<silence>" means the server did not answer at all.
  LineReader reader(fd.get(), std::chrono::seconds(5));
  std::string line;
  if (!reader.readLine(line)) return reader.timedOut() ? "<silence>" : "<closed>";
  // Moving the descriptor out keeps the connection open after return. Otherwise it closes when fd
  // leaves scope.
  if (keep) *keep = std::move(fd);
  return line;
}

TEST(RemoteServer, ConnectionsBeyondTheLimitAreToldAndClosed) {
  TempDir dir;
  FakeBackend device({kMouse, kVendor});
  // With 3 here, the fourth greeting at 425 is refused.
  RemoteServer server(device, 3);
  std::string error;
  ASSERT_TRUE(server.start(dir / "s", &error)) << error;
  std::array<UniqueFd, 3> open;
  for (UniqueFd& fd : open) ASSERT_EQ(greet(dir / "s", &fd), "OK 1");
  EXPECT_EQ(greet(dir / "s"), "ERR too many connections");
  // One program says goodbye and sees its connection end: room for the next.
  ASSERT_TRUE(writeAll(open[0].get(), "BYE\n"));
  LineReader reader(open[0].get(), std::chrono::seconds(5));
  std::string line;
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "OK");
  // A failed read that did not time out means the server closed the connection after answering
  // BYE.
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_FALSE(reader.timedOut());
  // The closed connection freed a slot, so a new client is accepted.
  EXPECT_EQ(greet(dir / "s"), "OK 1");
}

// With no descriptor left, accept fails; the server serves the program once
// descriptors are free again.
TEST(RemoteServer, AFailedAcceptDoesNotEndTheServer) {
  TempDir dir;
  FakeBackend device({kMouse, kVendor});
  RemoteServer server(device);
  std::string error;
  ASSERT_TRUE(server.start(dir / "s", &error)) << error;
  // A first program is served and stays connected: the server's threads are
  // running, and its connection's thread waits in a read, before the limit is
  // lowered (a thread starting under it would find no descriptor for the
  // sanitizers' own checks either).
  UniqueFd first;
  ASSERT_EQ(greet(dir / "s", &first), "OK 1");
  // Built by hand and before the limit drops, because connecting needs no new descriptor once the
  // socket exists. Copying at most sun_path − 1 bytes into the zeroed struct keeps the terminator.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir / "s";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // Created while descriptors are still available, so that the connect under the lowered limit
  // needs none.
  UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(client);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free number. If it gives 7, descriptors 0–6 are in use, and a soft
  // limit of 7 leaves no number free for the server's accept.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // The connection waits in the listen backlog even though the server cannot accept it yet.
  const int connected =
      ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // The accept fails (EMFILE) while the limit holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Restored before any assertion, so a failed ASSERT cannot return with the limit still lowered.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_EQ(connected, 0);

  // Served only if the accept loop kept running after its failure and picks up the queued
  // connection once descriptors are free.
  ASSERT_TRUE(writeAll(client.get(), "HELLO 1\n"));
  LineReader reader(client.get(), std::chrono::seconds(5));
  std::string line;
  ASSERT_TRUE(reader.readLine(line)) << "timed out: " << reader.timedOut();
  EXPECT_EQ(line, "OK 1");
}

TEST(RemoteServer, APathHoldingAnotherFileIsRefusedAndKept) {
  TempDir dir;
  // The temporary stream writes and closes at the end of the statement, before start looks at the
  // path.
  std::ofstream(dir / "notes") << "mine";
  FakeBackend device({kMouse, kVendor});
  RemoteServer server(device);
  std::string error;
  // start must not remove or replace a regular file at the path.
  EXPECT_FALSE(server.start(dir / "notes", &error));
  EXPECT_EQ(error, "cannot listen on " + (dir / "notes") + ": it exists and is not a socket");
  std::ifstream in(dir / "notes");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");
  // A socket an earlier server left is replaced.
  {
    // Leaves its socket file behind when destroyed at the end of the block.
    RemoteServer earlier(device);
    ASSERT_TRUE(earlier.start(dir / "s", &error)) << error;
  }
  // The same server whose first start failed can still start, and it replaces the stale socket.
  ASSERT_TRUE(server.start(dir / "s", &error)) << error;
  EXPECT_EQ(greet(dir / "s"), "OK 1");
}

}  // namespace
}  // namespace vexmo::hid
