/*
 * Runs one vexmoctl command line: the arguments are parsed, a HID backend is taken from the
 * environment or built from the --hid source, and a CommandContext built on it goes to the runner
 * for the command. The context joins the device library, the settings session, the prompter and
 * the progress bar. connect picks the mouse by index, holds it across processes, connects the
 * session and compares the mouse's tag with the session's. Before the session first overwrites the
 * mouse it calls snapshotFirst, which saves at most one snapshot per context. Results leave
 * through print, and messages go to standard error with a "vexmoctl:" prefix.
 */
#include "cli/vexmoctl.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/command_context.h"
#include "device/commands.h"
#include "device/device_list.h"
#include "i18n/utf.h"
#include "platform/hid/remote_backend.h"
#include "wiring/hid_source.h"
#include "wiring/source_form.h"

namespace vexmo::cli {

namespace {

// The overwrite hook captures the context by reference while that context is still being
// constructed, and runs only later, so it must not outlive the context. It answers true only when
// snapshotFirst returned success, whether from a fresh save or one already made.
settings::SessionOptions sessionOptions(const i18n::LanguageTables& words, const Environment& env,
                                        CommandContext& context) {
  settings::SessionOptions options;
  options.texts = settings::Texts::fromLanguageTables(words);
  options.today = env.today;
  options.beforeOverwrite = [&context](std::string_view operation) {
    return context.snapshotFirst(operation) == kExitSuccess;
  };
  return options;
}

// The list refresh reports to the window; the tool reads its return value.
class ListResult final : public device::DeviceListObserver {
 public:
  void deviceListRefreshed(const std::vector<device::DeviceListEntry>&, int) override {}
  void scheduleRefresh(std::chrono::milliseconds) override {}
  void scheduleRedetect(std::chrono::milliseconds) override {}
  void selectionLost() override {}
};

// Sends each command to its runner, with several ids sharing one; the final return covers only a
// value outside the listed enumerators, which ends as a usage error.
int dispatch(CommandContext& context) {
  switch (context.invocation.command) {
    case CommandId::List:
      return runList(context);
    case CommandId::Show:
      return runShow(context);
    case CommandId::Functions:
      return runFunctions(context);
    case CommandId::SetProfile:
    case CommandId::SetDpiLevel:
    case CommandId::SetDpi:
    case CommandId::SetReportRate:
    case CommandId::SetAngleSnap:
    case CommandId::SetWheelRate:
    case CommandId::SetButton:
    case CommandId::SetProfileName:
      return runSet(context);
    case CommandId::MacroList:
    case CommandId::MacroShow:
    case CommandId::MacroExport:
    case CommandId::MacroImport:
    case CommandId::MacroRemove:
    case CommandId::MacroRename:
    case CommandId::MacroDefrag:
      return runMacro(context);
    case CommandId::Backup:
    case CommandId::Restore:
    case CommandId::Reset:
      return runWholeMouse(context);
    case CommandId::FirmwareUpgrade:
      return runFirmwareUpgrade(context);
    case CommandId::FirmwareRecover:
      return runFirmwareRecover(context);
    case CommandId::SnapshotList:
    case CommandId::SnapshotShow:
    case CommandId::SnapshotRestore:
    case CommandId::SnapshotSave:
      return runSnapshot(context);
  }
  return kExitUsage;
}

}  // namespace

// Members are initialised in their declaration order, not in this list's order, so words must
// precede texts, bar must precede progress, and lib, shared, view and progress must precede
// session; sessionOptions also receives *this before the body runs.
CommandContext::CommandContext(const Invocation& invocation_, Console& console_,
                               hid::Backend& backend_, Pacer& pacer_, const Environment& env)
    : invocation(invocation_),
      console(console_),
      backend(backend_),
      pacer(pacer_),
      words(i18n::currentLanguage()),
      texts(settings::Texts::fromLanguageTables(words)),
      prompter(console_, invocation_.yes),
      bar(console_),
      progress(&bar),
      lib(backend_, pacer_, false),
      session(lib, shared, view, progress, sessionOptions(words, env, *this)),
      snapshotFolder_(env.snapshotFolder) {
  // The library calls this with the milliseconds it has already waited for access, and the answer
  // decides whether it keeps waiting.
  lib.setAccessWait([this](int waitedMs) { return waitForMouse(waitedMs); });
}

// Without --wait it waits without end, saying so once after 1000 ms; with --wait 5 it gives up at
// 5000 ms. Giving up is kept in gaveUp_, so every later call, and selectMouse, fails at once.
bool CommandContext::waitForMouse(int waitedMs) {
  constexpr int kQuietWaitMs = 1000;
  if (gaveUp_) return false;
  const auto& limit = invocation.waitSeconds;
  if (limit && waitedMs >= *limit * 1000) {
    console.err << "vexmoctl: the mouse was still in use after " << *limit << " s (--wait)\n";
    gaveUp_ = true;
    return false;
  }
  if (!toldWaiting_ && waitedMs >= kQuietWaitMs) {
    console.err << "vexmoctl: another Vexmo program is using the mouse; waiting for it\n";
    toldWaiting_ = true;
  }
  return true;
}

// The gaveUp_ check comes after rediscover because discovery may itself have waited for access and
// given up. invocation.device is a 0-based index: with 2 mice found, index 2 is refused with the
// no-mouse status. Success also needs the hold across processes, kept in hold_.
int CommandContext::selectMouse() {
  lib.rediscover();
  if (gaveUp_) return kExitFailure;
  const auto devices = lib.devices();
  if (devices.empty()) return noMouse();
  if (invocation.device >= devices.size()) {
    console.err << "vexmoctl: no mouse at index " << invocation.device << " (" << devices.size()
                << " found)\n";
    return kExitNoMouse;
  }
  mouse_ = devices[invocation.device];
  hold_ = lib.holdAcrossProcesses(mouse_->path);
  return hold_ ? kExitSuccess : kExitFailure;
}

// Prints the not-found text on one line, then each problem that discovery ran into, and returns
// the no-mouse status.
int CommandContext::noMouse() {
  console.err << oneLine(words.deviceNotFoundText()) << '\n';
  for (const std::string& problem : lib.discoveryProblems()) {
    console.err << "vexmoctl: " << problem << '\n';
  }
  return kExitNoMouse;
}

// The progress bar is muted while the session connects. If the tag read directly through lib
// differs from the session's connection tag, the call fails with "error" and leaves connected_
// false.
int CommandContext::connect() {
  if (const int status = selectMouse(); status != kExitSuccess) return status;
  session.selectMouse(path(), mouse_->memorySize, device::familyImageKey(mouse_->family));
  bar.mute(true);
  session.connect();
  bar.mute(false);
  if (device::readTag(lib, path()) != session.connectionTag()) {
    return fail("error");
  }
  connected_ = true;
  return kExitSuccess;
}

// Saves at most once per context: after a successful save every later call returns success at
// once, while a failure leaves snapshotSaved_ false so the next overwrite tries again. When
// connect has not run, it connects the session itself without the tag check, so mouse_ must
// already have been chosen by selectMouse.
int CommandContext::snapshotFirst(std::string_view operation) {
  if (snapshotSaved_) return kExitSuccess;
  const auto cannot = [this](const std::string& why) {
    return fail("cannot save a snapshot of the mouse before changing it: " + why);
  };
  if (!connected_) {
    session.selectMouse(path(), mouse_->memorySize, device::familyImageKey(mouse_->family));
    bar.mute(true);
    session.connect();
    bar.mute(false);
    connected_ = true;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto snapshot = session.takeSnapshot(
      std::string(operation), std::chrono::duration_cast<std::chrono::seconds>(now).count());
  if (!snapshot) return cannot("the memory could not be read");
  std::string error;
  if (!settings::SnapshotStore(snapshotFolder_).save(*snapshot, &error)) return cannot(error);
  snapshotSaved_ = true;
  console.err << "vexmoctl: the mouse as it was is snapshot 1 (vexmoctl snapshot restore 1 "
                 "brings it back)\n";
  return kExitSuccess;
}

// fail and usage both print to standard error and return their exit status, so callers can write
// return c.fail(...).
int CommandContext::fail(std::string_view text) {
  console.err << "vexmoctl: " << text << '\n';
  return kExitFailure;
}

int CommandContext::usage(std::string_view text) {
  console.err << "vexmoctl: " << text << '\n';
  return kExitUsage;
}

void CommandContext::note(std::string_view stored, std::string_view why) {
  console.err << "vexmoctl: stored as \"" << stored << "\": " << why << '\n';
}

// The directory test comes first because opening a directory read-only succeeds. Otherwise the
// file is opened and closed at once only to learn the system's reason, giving "cannot read FILE: "
// followed by strerror's text for errno.
std::optional<std::string> unreadableFile(const std::string& file) {
  const auto problem = [&file](int error) {
    return "cannot read " + file + ": " + std::strerror(error);
  };
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) return problem(EISDIR);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return problem(errno);
  ::close(fd);
  return std::nullopt;
}

// Tries the open that a write would need without changing the file: O_APPEND without truncation
// leaves existing content as it was, and a file created only by this test is removed again. The
// error_code overloads keep filesystem errors from throwing.
std::optional<std::string> unwritableFile(const std::string& file) {
  const auto problem = [&file](int error) {
    return "cannot write " + file + ": " + std::strerror(error);
  };
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) return problem(EISDIR);
  const bool existed = std::filesystem::exists(file, error);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return problem(errno);
  ::close(fd);
  if (!existed) std::filesystem::remove(file, error);
  return std::nullopt;
}

// The UTF-8 test compares the text with its repaired form, so any sequence that toValidUtf8
// changes is refused. Only bytes below 0x20 and 0x7F count as control characters; bytes from 0x80
// up belong to UTF-8 sequences and pass, while a tab (0x09) is refused.
std::optional<std::string> nameProblem(std::string_view name) {
  if (i18n::toValidUtf8(name) != name) return "is not valid UTF-8";
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  if (std::any_of(name.begin(), name.end(), control)) return "holds a control character";
  return std::nullopt;
}

// Exactly one form is written: the dumped JSON under --json, the plain text otherwise.
void CommandContext::print(const Json& json, std::string_view plain) {
  if (invocation.json) {
    console.out << dumpJson(json);
  } else {
    console.out << plain;
  }
}

// Accepts only values from minimum to maximum inclusive. With 1 and 5, "7" or an unparsable text
// prints "WHAT must be 1 to 5, not "7"" as a usage error and returns nothing, leaving the exit
// status to the caller.
std::optional<int> CommandContext::number(const std::string& text, int minimum, int maximum,
                                          std::string_view what) {
  const auto value = parseNumber(text);
  if (!value || *value < minimum || *value > maximum) {
    usage(std::string(what) + " must be " + std::to_string(minimum) + " to " +
          std::to_string(maximum) + ", not \"" + text + "\"");
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

// Lists without connecting to any mouse. A path that findDevice no longer knows gets
// default-constructed fields, so its sensor and DPI values show defaults. The list is printed even
// when empty, as an empty JSON array, before the no-mouse status is returned.
int runList(CommandContext& context) {
  context.lib.rediscover();
  ListResult observer;
  device::DeviceListModel model(context.lib, observer);
  model.setLanguageId(context.words.languageId());
  const auto entries = model.refreshDeviceList();

  Json json = Json::array();
  std::string plain;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const device::DeviceListEntry& e = entries[i];
    const device::_DEVICE_ d = context.lib.findDevice(e.path).value_or(device::_DEVICE_{});
    json.push_back(Json{{"index", static_cast<int>(i)},
                        {"path", e.path},
                        {"family", e.family},
                        {"familyKey", e.imageKey},
                        {"firmware", e.firmware},
                        {"sensorClass", d.sensorClass},
                        {"dpiStep", d.dpiStep},
                        {"maxDpiSteps", d.maxDpiSteps},
                        {"memorySize", e.memorySize},
                        {"deviceId", e.id},
                        {"text", e.text},
                        {"memoryText", e.memoryText}});
    plain += std::to_string(i) + "  " + oneLine(e.text) + e.memoryText + "  " + e.path + "\n";
  }
  context.print(json, plain);
  if (entries.empty()) return context.noMouse();
  return kExitSuccess;
}

int runShow(CommandContext& context) {
  if (const int status = context.connect(); status != kExitSuccess) return status;
  context.print(settingsJson(context), settingsText(context));
  return kExitSuccess;
}

// Help goes to the output stream with success, and a parse error goes to standard error with the
// help text and the usage status, both before any backend exists.
int runVexmoctl(std::span<const std::string> args, Console& console, const Environment& env) {
  const ParseResult parsed = parseArguments(args);
  if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
    console.out << help->text;
    return kExitSuccess;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    console.err << "vexmoctl: " << error->message << '\n' << error->help;
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);

  // owned keeps a backend built here alive until the command has run; a backend from the
  // environment stays the caller's.
  std::unique_ptr<hid::Backend> owned;
  hid::Backend* backend = env.backend;
  if (!backend) {
    std::string error;
    const std::string source = invocation.hidSource.value_or(env.defaultSource);
    owned = hid::createBackend(source, &error);
    if (!owned) {
      console.err << "vexmoctl: " << error << '\n';
      // An unknown form is a usage error, a source that cannot be set up a failure.
      return hid::isHidSourceForm(source) ? kExitFailure : kExitUsage;
    }
    // A device side that is not there: no mouse, and why.
    auto* remote = dynamic_cast<hid::RemoteBackend*>(owned.get());
    if (remote && !remote->connect(&error)) {
      console.err << "vexmoctl: " << error << '\n';
      return kExitNoMouse;
    }
    backend = owned.get();
  }
  Pacer& pacer = env.pacer ? *env.pacer : defaultPacer();
  CommandContext context(invocation, console, *backend, pacer, env);
  return dispatch(context);
}

}  // namespace vexmo::cli
