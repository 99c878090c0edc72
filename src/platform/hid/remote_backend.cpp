/*
 * Speaks the line protocol to a device side over a Unix socket. Requests go over a command
 * connection, and a separate event connection streams input, arrival and removal lines to the
 * sink. Every command runs under commandMutex_ and first calls ensureConnectedLocked, which
 * connects and sends HELLO on demand, so a dropped connection is rebuilt by the next call. Each
 * reconnect increments connection_, and each handle records the connection it was opened on, so
 * handles from an earlier connection stop resolving. A lost or malformed reply drops the command
 * connection, because later replies could no longer be matched to their requests.
 */
#include "platform/hid/remote_backend.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/hid/remote_protocol.h"

namespace vexmo::hid {

using remote::OkPayload;
using remote::parseReply;
using remote::Reply;

RemoteBackend::RemoteBackend(std::string socketPath, std::chrono::milliseconds requestTimeout)
    : socketPath_(std::move(socketPath)), requestTimeout_(requestTimeout) {}

RemoteBackend::~RemoteBackend() {
  {
    // The shutdown runs under eventsMutex_ so it cannot race with startEventsLocked or eventLoop
    // clearing eventFd_. Setting stopping_ keeps a new event thread from starting, and the
    // shutdown ends the blocked readLine so the join below returns.
    std::lock_guard lock(eventsMutex_);
    stopping_ = true;
    if (eventFd_ >= 0) ::shutdown(eventFd_, SHUT_RDWR);
  }
  if (eventThread_.joinable()) eventThread_.join();
  std::lock_guard lock(commandMutex_);
  if (command_) roundTripLocked("BYE", nullptr);
}

bool RemoteBackend::connect(std::string* error) {
  std::lock_guard lock(commandMutex_);
  return ensureConnectedLocked(error);
}

bool RemoteBackend::ensureConnectedLocked(std::string* error) {
  // Also restarts the event connection if it ended while a sink is set; this runs before the early
  // return so even an existing command connection triggers the retry.
  if (hasSink_) startEventsLocked();
  if (command_) return true;
  command_ = connectUnix(socketPath_, error);
  if (!command_) return false;
  reader_ = std::make_unique<LineReader>(command_.get(), requestTimeout_);
  // Handles opened on the previous connection now fail the connection check in pathOfLocked and
  // close.
  ++connection_;
  const auto line = roundTripLocked("HELLO " + std::to_string(remote::kProtocolVersion), error);
  if (!line) return false;
  const Reply reply = parseReply(*line, OkPayload::Version);
  // The short-circuit matters: bytes holds exactly one element only when parseReply returned Ok
  // for a Version payload.
  if (reply.status != Reply::Status::Ok || reply.bytes[0] != remote::kProtocolVersion) {
    if (error) *error = "the device side at " + socketPath_ + " refused version 1: " + *line;
    dropConnectionLocked();
    return false;
  }
  return true;
}

void RemoteBackend::dropConnectionLocked() {
  reader_.reset();
  command_.reset();
}

std::optional<std::string> RemoteBackend::roundTripLocked(const std::string& request,
                                                          std::string* error) {
  std::string line;
  // lostReplyText is called before dropConnectionLocked because dropping resets reader_, and with
  // it the timedOut flag that picks the message.
  if (!writeAll(command_.get(), request + '\n') || !reader_->readLine(line)) {
    if (error) *error = lostReplyText();
    dropConnectionLocked();
    return std::nullopt;
  }
  return line;
}

std::string RemoteBackend::lostReplyText() const {
  if (reader_ && reader_->timedOut()) {
    const auto ms = requestTimeout_.count();
    // For example, 10000 ms prints as "10 s" and 1500 ms prints as "1500 ms".
    const std::string limit =
        ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return "the device side at " + socketPath_ + " did not answer within " + limit;
  }
  return "the device side at " + socketPath_ + " closed the connection";
}

std::vector<InterfaceInfo> RemoteBackend::enumerate() {
  std::lock_guard lock(commandMutex_);
  return enumerateLocked();
}

std::vector<InterfaceInfo> RemoteBackend::enumerateLocked() {
  if (!ensureConnectedLocked(nullptr)) return {};
  // The reply to ENUM is zero or more DEV lines ending with END, so this cannot use
  // roundTripLocked, which reads only one line.
  if (!writeAll(command_.get(), "ENUM\n")) {
    dropConnectionLocked();
    return {};
  }
  std::vector<InterfaceInfo> found;
  std::string line;
  while (reader_->readLine(line)) {
    if (line == "END") {
      // The cache is replaced only by a complete listing; capabilities reads it.
      lastEnumeration_ = found;
      return found;
    }
    auto info = remote::parseDevLine(line);
    if (!info) break;
    found.push_back(std::move(*info));
  }
  // A broken listing leaves the reply stream at an unknown place.
  dropConnectionLocked();
  return {};
}

Handle RemoteBackend::open(const std::string& path, std::string* error) {
  std::lock_guard lock(commandMutex_);
  // Checked before sending, because a space or newline in the path would split or corrupt the
  // request line.
  if (!remote::isValidPath(path)) {
    if (error) *error = "not an interface path of the remote device side: " + path;
    return kInvalidHandle;
  }
  if (!ensureConnectedLocked(error)) return kInvalidHandle;
  const auto line = roundTripLocked("OPEN " + path, error);
  if (!line) return kInvalidHandle;
  const Reply reply = parseReply(*line, OkPayload::None);
  if (reply.status != Reply::Status::Ok) {
    if (error) {
      *error = reply.status == Reply::Status::Err ? "cannot open " + path + ": " + reply.text
                                                  : "unexpected reply to OPEN " + path;
    }
    // An ERR reply keeps the connection, since the stream is still in step; only an unparseable
    // reply drops it.
    if (reply.status == Reply::Status::Malformed) dropConnectionLocked();
    return kInvalidHandle;
  }
  const Handle handle = nextHandle_++;
  handles_[handle] = Open{path, connection_};
  return handle;
}

AccessAttempt RemoteBackend::tryLockAccess(const std::string& /*path*/) {
  // The path is ignored: the one lock covers every interface behind this socket.
  return locks_.tryTake(socketPath_ + ".lock", O_RDWR | O_CREAT);
}

void RemoteBackend::close(Handle handle) {
  std::lock_guard lock(commandMutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  const Open open = it->second;
  // The handle is forgotten locally first, so it is gone even when the CLOSE below fails or is
  // skipped.
  handles_.erase(it);
  // A handle of an earlier connection died with it; the device side forgot it.
  if (!command_ || open.connection != connection_) return;
  const auto line = roundTripLocked("CLOSE " + open.path, nullptr);
  if (line && parseReply(*line, OkPayload::None).status == Reply::Status::Malformed) {
    dropConnectionLocked();
  }
}

std::optional<std::string> RemoteBackend::pathOfLocked(Handle handle) {
  const auto it = handles_.find(handle);
  // Returns nothing for an unknown handle, while disconnected, or for a handle from an earlier
  // connection.
  if (it == handles_.end() || !command_ || it->second.connection != connection_) {
    return std::nullopt;
  }
  return it->second.path;
}

std::optional<InterfaceInfo> RemoteBackend::capabilities(Handle handle) {
  std::lock_guard lock(commandMutex_);
  const auto path = pathOfLocked(handle);
  if (!path) return std::nullopt;
  const auto find = [&]() -> std::optional<InterfaceInfo> {
    const auto it = std::find_if(lastEnumeration_.begin(), lastEnumeration_.end(),
                                 [&](const InterfaceInfo& i) { return i.path == *path; });
    if (it == lastEnumeration_.end()) return std::nullopt;
    return *it;
  };
  // Cached first, so the usual case costs no request.
  if (auto info = find()) return info;
  enumerateLocked();
  // The connection is already live here, so enumerateLocked cannot reconnect; a failed listing
  // drops the connection, pathOfLocked then returns nothing, and that differs from path.
  if (pathOfLocked(handle) != path) return std::nullopt;  // the listing broke the connection
  return find();
}

bool RemoteBackend::setFeature(Handle handle, std::span<const std::uint8_t> report) {
  std::lock_guard lock(commandMutex_);
  const auto path = pathOfLocked(handle);
  if (!path || report.empty()) return false;
  const auto line = roundTripLocked("SETF " + *path + ' ' + remote::toHex(report), nullptr);
  if (!line) return false;
  const Reply reply = parseReply(*line, OkPayload::None);
  if (reply.status == Reply::Status::Malformed) dropConnectionLocked();
  return reply.status == Reply::Status::Ok;
}

bool RemoteBackend::getFeature(Handle handle, std::span<std::uint8_t> report) {
  std::lock_guard lock(commandMutex_);
  const auto path = pathOfLocked(handle);
  if (!path || report.empty()) return false;
  // Sends the buffer size and the first byte (the report id). For example, a 65-byte buffer
  // starting with 5 sends "GETF <path> 65 5".
  const auto line = roundTripLocked(
      "GETF " + *path + ' ' + std::to_string(report.size()) + ' ' + std::to_string(report[0]),
      nullptr);
  if (!line) return false;
  Reply reply = parseReply(*line, OkPayload::Bytes);
  // A reply of the wrong length is treated as malformed, which drops the connection and also keeps
  // the copy below within report.
  if (reply.status == Reply::Status::Ok && reply.bytes.size() != report.size()) {
    reply.status = Reply::Status::Malformed;
  }
  if (reply.status == Reply::Status::Malformed) dropConnectionLocked();
  if (reply.status != Reply::Status::Ok) return false;
  std::copy(reply.bytes.begin(), reply.bytes.end(), report.begin());
  return true;
}

std::optional<std::vector<std::uint8_t>> RemoteBackend::indexedString(Handle handle, int index) {
  std::lock_guard lock(commandMutex_);
  const auto path = pathOfLocked(handle);
  if (!path || index < 0) return std::nullopt;
  const auto line = roundTripLocked("STR " + *path + ' ' + std::to_string(index), nullptr);
  if (!line) return std::nullopt;
  Reply reply = parseReply(*line, OkPayload::Bytes);
  if (reply.status == Reply::Status::Malformed) dropConnectionLocked();
  if (reply.status != Reply::Status::Ok) return std::nullopt;
  return std::move(reply.bytes);
}

void RemoteBackend::setEventSink(EventSink sink) {
  const bool any = static_cast<bool>(sink);
  {
    // deliver holds sinkMutex_ while the sink runs, so once this returns the old sink is not
    // called again. It is recursive so a sink may replace itself from inside deliver.
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
    hasSink_ = any;
  }
  // Clearing the sink leaves the event thread running; deliver then drops events.
  if (!any) return;
  std::lock_guard lock(commandMutex_);
  startEventsLocked();
}

void RemoteBackend::startEventsLocked() {
  std::lock_guard lock(eventsMutex_);
  if (stopping_ || eventsRunning_) return;
  // A thread that has left eventLoop is still joinable and must be joined before eventThread_ is
  // reassigned.
  if (eventThread_.joinable()) eventThread_.join();  // the previous connection has ended
  UniqueFd fd = connectUnix(socketPath_, nullptr);
  // On failure nothing is recorded, so the next ensureConnectedLocked tries again while hasSink_
  // is set.
  if (!fd || !writeAll(fd.get(), "EVENTS\n")) return;
  // The thread owns the socket; only the raw number is kept, so the destructor can shut it down.
  eventFd_ = fd.get();
  eventsRunning_ = true;
  eventThread_ = std::thread(&RemoteBackend::eventLoop, this, std::move(fd));
}

void RemoteBackend::eventLoop(UniqueFd fd) {
  LineReader reader(fd.get());
  std::string line;
  while (reader.readLine(line)) {
    // A line that does not parse is skipped; the next one may.
    if (const auto event = remote::parseEventLine(line)) deliver(*event);
  }
  // Clearing eventsRunning_ lets the next command start a fresh event connection.
  std::lock_guard lock(eventsMutex_);
  eventFd_ = -1;
  eventsRunning_ = false;
}

void RemoteBackend::deliver(const Event& event) {
  std::lock_guard lock(sinkMutex_);
  if (sink_) sink_(event);
}

}  // namespace vexmo::hid
