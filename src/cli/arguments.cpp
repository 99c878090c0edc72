#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vexmo::cli {

namespace {

constexpr std::array<CommandSpec, 21> kCommands{{
    {CommandId::List, "list", "", 0, 0, 0,
     "the mice, as the device list shows them (discovery, memory probe and ping per mouse)"},
    {CommandId::Show, "show", "", 0, 0, 0, "connect, read everything, print it"},
    {CommandId::SetProfile, "set profile", "P", 1, 1, 0, "active profile, 1-5"},
    {CommandId::SetDpiLevel, "set dpi-level", "L", 1, 1, 0, "active DPI level, 1-4"},
    {CommandId::SetDpi, "set dpi", "L X [Y]", 2, 3, 0,
     "resolution of level L in DPI (Y defaults to X), rounded down to the mouse's step, "
     "within its limits"},
    {CommandId::SetReportRate, "set report-rate", "HZ", 1, 1, 0,
     "one of 1000 500 333 250 200 166 142 125"},
    {CommandId::SetAngleSnap, "set angle-snap", "on|off", 1, 1, 0, "angle snapping"},
    {CommandId::SetWheelRate, "set wheel-rate", "N", 1, 1, 0, "1-9, on mice that have it"},
    {CommandId::SetButton, "set button", "P POS FUNCTION", 3, 3, 0,
     "button POS (0-10) of profile P; FUNCTION: a function name, \"default\", \"disable\", "
     "a code such as 0xFF2E, or macro:SLOT"},
    {CommandId::SetProfileName, "set profile-name", "P NAME", 2, 2, 0, "name of profile P"},
    {CommandId::MacroList, "macro list", "", 0, 0, 0, "the macros in the mouse's memory"},
    {CommandId::MacroShow, "macro show", "SLOT | --file FILE.mf", 0, 1, kOptionFile,
     "instructions as the editor shows them: offset, text"},
    {CommandId::MacroExport, "macro export", "SLOT FILE.mf", 2, 2, 0,
     "writes the macro of SLOT to a macro file"},
    {CommandId::MacroImport, "macro import", "FILE.mf SLOT [--name NAME] [--yes]", 2, 2,
     kOptionName | kOptionYes, "stores a macro file in SLOT"},
    {CommandId::MacroRemove, "macro remove", "SLOT [--yes]", 1, 1, kOptionYes,
     "empties SLOT; buttons playing it return to their default"},
    {CommandId::MacroRename, "macro rename", "SLOT NAME", 2, 2, 0, "renames the macro of SLOT"},
    {CommandId::MacroDefrag, "macro defrag", "[--yes]", 0, 0, kOptionYes,
     "packs the macros together at the start of the macro area"},
    {CommandId::Backup, "backup", "FILE.mbf", 1, 1, 0, "saves the whole mouse to a backup file"},
    {CommandId::Restore, "restore", "FILE.mbf", 1, 1, 0, "writes a backup file back"},
    {CommandId::Reset, "reset", "[--yes]", 0, 0, kOptionYes,
     "returns every setting and the macro memory to the defaults"},
    {CommandId::FirmwareUpgrade, "firmware upgrade", "--image FILE [--yes]", 0, 0,
     kOptionImage | kOptionYes, "writes a firmware image into the mouse's controller"},
}};

constexpr std::string_view kGroups[] = {"set", "macro", "firmware"};

constexpr std::string_view kToolHelp =
    "usage: vexmoctl [--hid SOURCE] [--device N] [--json] COMMAND [ARGS]\n"
    "\n"
    "  --hid SOURCE  system (default) | emulator | emulator:FILE | remote:PATH\n"
    "                (the environment variable VEXMO_HID sets the default)\n"
    "  --device N    index of the mouse in the list (default 0)\n"
    "  --json        print one JSON document on standard output\n"
    "  --yes         answer the questions with yes\n"
    "  --help        this text; COMMAND --help explains one command\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kToolFooter =
    "\n"
    "Profiles and DPI levels count from 1, button positions 0-10, macro slots 0-63.\n"
    "Exit status: 0 success, 1 the operation failed, 2 usage error, 3 no mouse found.\n";

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const auto space = text.find(' ');
    words.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

std::string commandLine(const CommandSpec& spec) {
  std::string line = "  " + std::string(spec.words);
  if (!spec.operands.empty()) line += " " + std::string(spec.operands);
  return line;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::size_t> parseIndex(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::span<const CommandSpec> commandTable() {
  return kCommands;
}

const CommandSpec& commandSpec(CommandId id) {
  return *std::find_if(kCommands.begin(), kCommands.end(),
                       [id](const CommandSpec& s) { return s.id == id; });
}

std::string helpText(std::string_view topic) {
  std::string text;
  if (topic.empty()) {
    text = kToolHelp;
    for (const CommandSpec& spec : kCommands) text += commandLine(spec) + "\n";
    return text + std::string(kToolFooter);
  }
  for (const CommandSpec& spec : kCommands) {
    if (spec.words == topic) {
      return "usage: vexmoctl [--hid SOURCE] [--device N] [--json] " + commandLine(spec).substr(2) +
             "\n  " + std::string(spec.summary) + "\n";
    }
  }
  if (std::find(std::begin(kGroups), std::end(kGroups), topic) != std::end(kGroups)) {
    text = "usage: vexmoctl [--hid SOURCE] [--device N] [--json] " + std::string(topic) + " ...\n";
    const std::string prefix = std::string(topic) + " ";
    for (const CommandSpec& spec : kCommands) {
      if (startsWith(spec.words, prefix)) {
        text += commandLine(spec) + "\n      " + std::string(spec.summary) + "\n";
      }
    }
  }
  return text;
}

ParseResult parseArguments(std::span<const std::string> args) {
  Invocation invocation;
  std::size_t i = 0;
  // The value of the option at `i`, which it consumes.
  const auto value = [&]() -> std::optional<std::string> {
    if (i + 1 >= args.size()) return std::nullopt;
    return args[++i];
  };

  // Global options.
  for (; i < args.size() && startsWith(args[i], "--"); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") return HelpRequest{};
    if (arg == "--json") {
      invocation.json = true;
    } else if (arg == "--yes") {
      invocation.yes = true;
    } else if (arg == "--hid") {
      auto source = value();
      if (!source || source->empty()) return UsageError{"--hid needs a SOURCE"};
      invocation.hidSource = std::move(*source);
    } else if (arg == "--device") {
      const auto text = value();
      const auto index = text ? parseIndex(*text) : std::nullopt;
      if (!index) return UsageError{"--device needs a mouse index (0, 1, ...)"};
      invocation.device = *index;
    } else {
      return UsageError{"unknown option " + arg};
    }
  }
  if (i == args.size()) return UsageError{"no command given"};
  if (args[i] == "help") return HelpRequest{i + 1 < args.size() ? args[i + 1] : std::string()};

  // The command: the table entry whose words come next.
  const CommandSpec* spec = nullptr;
  std::size_t wordCount = 0;
  for (const CommandSpec& candidate : kCommands) {
    const auto words = splitWords(candidate.words);
    if (i + words.size() > args.size()) continue;
    if (std::equal(words.begin(), words.end(), args.begin() + static_cast<std::ptrdiff_t>(i))) {
      spec = &candidate;
      wordCount = words.size();
      break;
    }
  }
  if (!spec) {
    const std::string& first = args[i];
    const bool group =
        std::find(std::begin(kGroups), std::end(kGroups), first) != std::end(kGroups);
    if (group && (i + 1 == args.size() || args[i + 1] == "--help")) return HelpRequest{first};
    return UsageError{"unknown command " +
                      (group && i + 1 < args.size() ? first + " " + args[i + 1] : first)};
  }
  invocation.command = spec->id;
  i += wordCount;

  // Operands and the command's options, in any order.
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") return HelpRequest{std::string(spec->words)};
    if (arg == "--") {
      for (++i; i < args.size(); ++i) invocation.operands.push_back(args[i]);
      break;
    }
    if (!startsWith(arg, "--") || arg.size() == 2) {
      invocation.operands.push_back(arg);
      continue;
    }
    struct Known {
      std::string_view name;
      unsigned bit;
      std::optional<std::string>* target;
    };
    const Known known[] = {{"--yes", kOptionYes, nullptr},
                           {"--name", kOptionName, &invocation.name},
                           {"--file", kOptionFile, &invocation.file},
                           {"--image", kOptionImage, &invocation.image}};
    const auto* option = std::find_if(std::begin(known), std::end(known),
                                      [&](const Known& k) { return k.name == arg; });
    if (option == std::end(known) || (spec->options & option->bit) == 0) {
      return UsageError{std::string(spec->words) + ": unknown option " + arg};
    }
    if (!option->target) {
      invocation.yes = true;
      continue;
    }
    auto text = value();
    if (!text) return UsageError{arg + " needs a value"};
    *option->target = std::move(*text);
  }

  const int count = static_cast<int>(invocation.operands.size());
  if (spec->id == CommandId::MacroShow && count == (invocation.file ? 1 : 0)) {
    return UsageError{"macro show needs a SLOT or --file FILE.mf, not both"};
  }
  if (spec->id == CommandId::FirmwareUpgrade && !invocation.image) {
    return UsageError{"firmware upgrade needs --image FILE"};
  }
  if (count < spec->minOperands || count > spec->maxOperands) {
    return UsageError{"usage: vexmoctl " + commandLine(*spec).substr(2)};
  }
  return invocation;
}

}  // namespace vexmo::cli
