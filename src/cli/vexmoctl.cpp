#include "cli/vexmoctl.h"

#include <charconv>
#include <memory>

#include "cli/command_context.h"
#include "device/commands.h"
#include "device/device_list.h"
#include "wiring/hid_source.h"

namespace vexmo::cli {

namespace {

settings::SessionOptions sessionOptions(const i18n::LanguageTables& words, const Environment& env) {
  settings::SessionOptions options;
  options.texts = settings::Texts::fromLanguageTables(words);
  options.today = env.today;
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

// A source of a form the backends know (wiring/hid_source.h), whether or not it can
// be set up: an unknown form is a usage error, a missing file a failure.
bool knownSourceForm(std::string_view source) {
  return source == "system" || source == "emulator" || source.starts_with("emulator:") ||
         source.starts_with("remote:");
}

int dispatch(CommandContext& context) {
  switch (context.invocation.command) {
    case CommandId::List:
      return runList(context);
    case CommandId::Show:
      return runShow(context);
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
  }
  return kExitUsage;
}

}  // namespace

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
      session(lib, shared, view, progress, sessionOptions(words, env)) {}

int CommandContext::selectMouse() {
  lib.rediscover();
  const auto devices = lib.devices();
  if (devices.empty()) {
    console.err << oneLine(words.deviceNotFoundText()) << '\n';
    return kExitNoMouse;
  }
  if (invocation.device >= devices.size()) {
    console.err << "vexmoctl: there is no mouse " << invocation.device << " (" << devices.size()
                << " found)\n";
    return kExitNoMouse;
  }
  mouse_ = devices[invocation.device];
  return kExitSuccess;
}

int CommandContext::connect() {
  if (const int status = selectMouse(); status != kExitSuccess) return status;
  session.selectMouse(path(), mouse_->memorySize, device::familyImageKey(mouse_->family));
  session.connect();
  if (device::readTag(lib, path()) != session.connectionTag()) {
    return fail("error");
  }
  return kExitSuccess;
}

int CommandContext::fail(std::string_view text) {
  console.err << "vexmoctl: " << text << '\n';
  return kExitFailure;
}

int CommandContext::usage(std::string_view text) {
  console.err << "vexmoctl: " << text << '\n';
  return kExitUsage;
}

void CommandContext::print(const Json& json, std::string_view plain) {
  if (invocation.json) {
    console.out << json.dump();
  } else {
    console.out << plain;
  }
}

std::optional<int> CommandContext::number(const std::string& text, int minimum, int maximum,
                                          std::string_view what) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (text.empty() || error != std::errc() || end != last || value < minimum || value > maximum) {
    usage(std::string(what) + " must be " + std::to_string(minimum) + " to " +
          std::to_string(maximum) + ", not \"" + text + "\"");
    return std::nullopt;
  }
  return static_cast<int>(value);
}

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
    json.push(Json::object()
                  .set("index", static_cast<int>(i))
                  .set("path", e.path)
                  .set("family", e.family)
                  .set("familyKey", e.imageKey)
                  .set("firmware", e.firmware)
                  .set("sensorClass", d.sensorClass)
                  .set("dpiStep", d.dpiStep)
                  .set("maxDpiSteps", d.maxDpiSteps)
                  .set("memorySize", e.memorySize)
                  .set("deviceId", e.id)
                  .set("text", e.text)
                  .set("memoryText", e.memoryText));
    plain += std::to_string(i) + "  " + oneLine(e.text) + e.memoryText + "  " + e.path + "\n";
  }
  context.print(json, plain);
  if (entries.empty()) {
    context.console.err << oneLine(context.words.deviceNotFoundText()) << '\n';
    return kExitNoMouse;
  }
  return kExitSuccess;
}

int runShow(CommandContext& context) {
  if (const int status = context.connect(); status != kExitSuccess) return status;
  context.print(settingsJson(context), settingsText(context));
  return kExitSuccess;
}

int runVexmoctl(std::span<const std::string> args, Console& console, const Environment& env) {
  const ParseResult parsed = parseArguments(args);
  if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
    const std::string text = helpText(help->topic);
    if (text.empty()) {
      console.err << "vexmoctl: no help on \"" << help->topic << "\"\n";
      return kExitUsage;
    }
    console.out << text;
    return kExitSuccess;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    console.err << "vexmoctl: " << error->message << "\n(vexmoctl --help lists the commands)\n";
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);

  std::unique_ptr<hid::Backend> owned;
  hid::Backend* backend = env.backend;
  if (!backend) {
    std::string error;
    const std::string source = invocation.hidSource.value_or(env.defaultSource);
    owned = hid::createBackend(source, &error);
    if (!owned) {
      console.err << "vexmoctl: " << error << '\n';
      return knownSourceForm(source) ? kExitFailure : kExitUsage;
    }
    backend = owned.get();
  }
  Pacer& pacer = env.pacer ? *env.pacer : defaultPacer();
  CommandContext context(invocation, console, *backend, pacer, env);
  return dispatch(context);
}

}  // namespace vexmo::cli
