/*
 * Turns the arguments after the program name into an Invocation, a help text or a usage error. A
 * static table of command specs drives the parse. Parser builds one CLI11 subcommand per entry,
 * placing it under a group subcommand when the entry has two words. It binds each operand to a
 * string it owns and attaches the range, rate or on/off check that the operand's kind calls for.
 * parse runs CLI11 and maps its exceptions to HelpRequest or UsageError; otherwise it copies the
 * reached command's id, the given operands in table order and the global options into the
 * Invocation.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <deque>
#include <map>

#include "common/version.h"
#include "settings/settings_cache.h"
#include "settings/settings_model.h"
#include "settings/snapshot.h"

namespace vexmo::cli {

namespace {

using Kind = Operand::Kind;

constexpr int kMaxDpi = 0xFFFF;
constexpr int kLastSlot = settings::kMacroSlotCount - 1;
constexpr int kLastPosition = settings::kPositionCount - 1;
// Bounds that numberIn applies to --device and to --wait (in seconds).
constexpr int kMostMice = 999;
constexpr int kLongestWait = 86400;

// Operands that several commands share; macro slots count from 0, so their range ends at count -
// 1, while profiles, levels and snapshots count from 1 and end at their count.
const Operand kProfile{"P", Kind::Number, 1, settings::kProfileCount};
const Operand kLevel{"L", Kind::Number, 1, settings::kDpiLevelCount};
const Operand kSlot{"SLOT", Kind::Number, 0, kLastSlot};
const Operand kSnapshot{"N", Kind::Number, 1, static_cast<int>(settings::kSnapshotsKept)};

// Built once on the first call and never changed, so the spec pointers the parser keeps and the
// string_views it takes from the words stay valid. The footer lists the commands in this order,
// and they are added as subcommands in this order.
const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> table{
      {CommandId::List,
       "list",
       {},
       0,
       "the mice, as the device list shows them (discovery, memory probe and ping per mouse)"},
      {CommandId::Show, "show", {}, 0, "connect, read everything, print it"},
      {CommandId::Functions,
       "functions",
       {},
       0,
       "the function names and codes `set button` accepts, in the current language and English"},
      {CommandId::SetProfile, "set profile", {kProfile}, 0, "active profile, 1-5"},
      {CommandId::SetDpiLevel, "set dpi-level", {kLevel}, 0, "active DPI level, 1-4"},
      {CommandId::SetDpi,
       "set dpi",
       {kLevel, {"X", Kind::Number, 1, kMaxDpi}, {"Y", Kind::Number, 1, kMaxDpi, true}},
       0,
       "resolution of level L in DPI (Y defaults to X), rounded down to the mouse's step, "
       "within its limits"},
      {CommandId::SetReportRate,
       "set report-rate",
       {{"HZ", Kind::ReportRate}},
       0,
       "one of 1000 500 333 250 200 166 142 125"},
      {CommandId::SetAngleSnap,
       "set angle-snap",
       {{"SWITCH", Kind::OnOff}},
       0,
       "angle snapping, on or off"},
      {CommandId::SetWheelRate,
       "set wheel-rate",
       {{"N", Kind::Number, settings::kMinWheelRate, settings::kMaxWheelRate}},
       0,
       "1-9, on mice that have it"},
      {CommandId::SetButton,
       "set button",
       {kProfile, {"POS", Kind::Number, 0, kLastPosition}, {"FUNCTION"}},
       0,
       "button POS (0-10) of profile P; FUNCTION: a function name (vexmoctl functions lists "
       "them), \"default\", \"disable\", a code such as 0xFF2E, or macro:SLOT"},
      {CommandId::SetProfileName,
       "set profile-name",
       {kProfile, {"NAME"}},
       0,
       "name of profile P (profiles 1-4 keep 5 characters, profile 5 keeps 7)"},
      {CommandId::MacroList, "macro list", {}, 0, "the macros in the mouse's memory"},
      {CommandId::MacroShow,
       "macro show",
       {{"SLOT", Kind::Number, 0, kLastSlot, true}},
       kOptionFile,
       "instructions as the editor shows them: offset, text (SLOT or --file)"},
      {CommandId::MacroExport,
       "macro export",
       {kSlot, {"FILE.mf"}},
       0,
       "writes the macro of SLOT to a macro file (asks before overwriting one)"},
      {CommandId::MacroImport,
       "macro import",
       {{"FILE.mf"}, kSlot},
       kOptionName,
       "stores a macro file in SLOT, named after the file unless --name says otherwise"},
      {CommandId::MacroRemove,
       "macro remove",
       {kSlot},
       0,
       "empties SLOT; buttons playing it return to their default"},
      {CommandId::MacroRename,
       "macro rename",
       {kSlot, {"NAME"}},
       0,
       "renames the macro of SLOT (14 characters are kept)"},
      {CommandId::MacroDefrag,
       "macro defrag",
       {},
       0,
       "packs the macros together at the start of the macro area"},
      {CommandId::Backup, "backup", {{"FILE.mbf"}}, 0, "saves the whole mouse to a backup file"},
      {CommandId::Restore,
       "restore",
       {{"FILE.mbf"}},
       0,
       "writes a backup file back, replacing everything on the mouse"},
      {CommandId::Reset,
       "reset",
       {},
       0,
       "returns every setting and the macro memory to the defaults"},
      {CommandId::FirmwareUpgrade,
       "firmware upgrade",
       {},
       kOptionImage,
       "writes a firmware image into the mouse's controller"},
      {CommandId::FirmwareRecover,
       "firmware recover",
       {},
       kOptionImage,
       "writes a firmware image into a controller left in its loader by an interrupted upgrade"},
      {CommandId::SnapshotList,
       "snapshot list",
       {},
       0,
       "the snapshots of the mouse, newest first (saved before every operation that overwrites "
       "what the user made)"},
      {CommandId::SnapshotShow, "snapshot show", {kSnapshot}, 0, "what snapshot N holds"},
      {CommandId::SnapshotRestore,
       "snapshot restore",
       {kSnapshot},
       0,
       "writes snapshot N back into the mouse and checks it by reading everything again"},
      {CommandId::SnapshotSave,
       "snapshot save",
       {{"FILE"}},
       0,
       "saves a snapshot of the mouse to FILE"},
  };
  return table;
}

struct Group {
  std::string_view name;
  std::string_view summary;
};
// group() takes the entry whose name matches the first word of a two-word command, so every such
// first word in the table needs an entry here.
constexpr Group kGroups[] = {
    {"set", "change one setting of the mouse"},
    {"macro", "the macro memory and macro files"},
    {"firmware", "the firmware of the mouse's controller"},
    {"snapshot", "the snapshots of the mouse: its whole memory and settings"},
};

// The report rates that reportRate accepts, in the same order as its messages.
constexpr int kRates[] = {1000, 500, 333, 250, 200, 166, 142, 125};

// Builds the command's words, each operand's name (optional ones in brackets) and then the
// command's own options; set dpi gives "set dpi L X [Y]" and macro show gives "macro show [SLOT] |
// --file FILE.mf".
std::string usageLine(const CommandSpec& spec) {
  std::string line(spec.words);
  for (const Operand& operand : spec.operands) {
    line +=
        operand.optional ? " [" + std::string(operand.name) + "]" : " " + std::string(operand.name);
  }
  if (spec.options & kOptionFile) line += " | --file FILE.mf";
  if (spec.options & kOptionName) line += " [--name NAME]";
  if (spec.options & kOptionImage) line += " --image FILE";
  return line;
}

// Gives every command's usage line followed by the rules shared by all of them; the program's
// --help prints it below the command list.
std::string footer() {
  std::string text = "Command lines:\n";
  for (const CommandSpec& spec : commands()) text += "  " + usageLine(spec) + "\n";
  return text +
         "\nOptions may stand before or after the command; -- ends them.\n"
         "Profiles and DPI levels count from 1, button positions 0-10, macro slots 0-63.\n"
         "Exit status: 0 success, 1 the operation failed, 2 usage error, 3 no mouse found.";
}

// For a profile given as 7: must be 1 to 5, not "7".
std::string rangeText(int minimum, int maximum, const std::string& text) {
  return "must be " + std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
         text + "\"";
}

// The check of a Number operand: CLI11 takes an empty string as a pass and any other string as the
// error message. The text is read as parseNumber reads it, so "0x10" passes as 16. The second
// argument, such as "1-5" for a profile, is the description CLI11 shows.
CLI::Validator numberIn(int minimum, int maximum) {
  return CLI::Validator(
      [minimum, maximum](std::string& text) {
        const auto value = parseNumber(text);
        return value && *value >= minimum && *value <= maximum ? std::string()
                                                               : rangeText(minimum, maximum, text);
      },
      std::to_string(minimum) + "-" + std::to_string(maximum));
}

// Only the exact values of kRates pass, given in decimal or hex; "0x3E8" passes as 1000.
CLI::Validator reportRate() {
  return CLI::Validator(
      [](std::string& text) {
        const auto value = parseNumber(text);
        const bool known =
            value && std::find(std::begin(kRates), std::end(kRates), *value) != std::end(kRates);
        return known ? std::string()
                     : "must be one of 1000 500 333 250 200 166 142 125, not \"" + text + "\"";
      },
      "1000|500|333|250|200|166|142|125");
}

// Used as a transform rather than a check, so writing the lower-cased text back changes the stored
// value: "ON" is stored as "on", and the commands only ever see the lower case.
CLI::Validator onOff() {
  return CLI::Validator(
      [](std::string& text) {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != "on" && lower != "off") return "must be on or off, not \"" + text + "\"";
        text = lower;
        return std::string();
      },
      "on|off");
}

// The whole command line as CLI11 options, bound to an Invocation.
class Parser {
 public:
  Parser() : app_("Configures the mice of the Vexmo family from the shell.", "vexmoctl") {
    app_.set_help_flag("-h,--help", "this help");
    app_.set_version_flag("--version", versionText("vexmoctl"), "the version of this build");
    // These labels replace CLI11's word "subcommand" with "command" in the help.
    app_.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app_.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
    app_.get_formatter()->label("Subcommands", "Commands");
    // --hid rejects only an empty value here; the source itself is not examined.
    app_.add_option("--hid", hid_, "system (default) | emulator | emulator:FILE | remote:PATH")
        ->type_name("SOURCE")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? "needs a SOURCE" : std::string(); }, ""));
    // --device and --wait are kept as text and converted after parsing, so an empty string means
    // the option was not given.
    app_.add_option("--device", device_, "index of the mouse in the list (default 0)")
        ->type_name("N")
        ->check(numberIn(0, kMostMice));
    app_.add_option("--wait", wait_,
                    "seconds to wait for a mouse another Vexmo program is using (default: "
                    "as long as it takes)")
        ->type_name("SECONDS")
        ->check(numberIn(0, kLongestWait));
    // The two flags write straight into the Invocation.
    app_.add_flag("--json", invocation_.json, "print one JSON document on standard output");
    app_.add_flag("--yes", invocation_.yes, "answer the questions with yes");
    // Exactly one command is needed; when none is given, CLI11 throws RequiredError, which
    // missingCommand turns into a message.
    app_.require_subcommand(1);
    // Options of the program may follow the command.
    app_.fallthrough();

    for (const CommandSpec& spec : commands()) addCommand(spec);
    // help is added after the commands, so it is listed last and has no entry in leaves_. TOPIC
    // collects every remaining word, so "help set dpi" fills topic_ with "set" and "dpi".
    help_ = app_.add_subcommand("help", "the help of a command: help set dpi");
    help_->add_option("TOPIC", topic_, "a command or group");
    // Set last: subcommands would inherit it.
    app_.footer(footer());
  }

  ParseResult parse(std::span<const std::string> args) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
      // Gives the help of the command the arguments reached, so "set dpi --help" prints the help
      // of set dpi and "--help" alone prints the program's.
      return HelpRequest{helpText(deepest())};
    } catch (const CLI::CallForVersion& version) {
      return HelpRequest{version.what()};
    } catch (const CLI::RequiredError& error) {
      // A missing command gets missingCommand's text; a missing operand of a command keeps CLI11's
      // own message.
      return usageError(missingCommand().value_or(error.what()));
    } catch (const CLI::ParseError& error) {
      return usageError(error.what());
    }
    if (help_->parsed()) return helpOf(topic_);

    // After a successful parse the chain ends at a command: each group requires one subcommand,
    // and help was handled above.
    CLI::App* leaf = deepest();
    const CommandSpec& spec = *leaves_.at(leaf);
    invocation_.command = spec.id;
    // The values as the checks left them (on|off in lower case).
    for (const auto& [option, value] : operands_.at(leaf)) {
      // Only the operands actually given are pushed; optional operands stand last in the table, so
      // an absent Y of set dpi just leaves two operands.
      if (option->count() > 0) invocation_.operands.push_back(*value);
    }
    const auto optional = [&](std::string_view name) -> std::optional<std::string> {
      // Null when the command lacks the option, such as --name on any command other than macro
      // import.
      const CLI::Option* option = leaf->get_option_no_throw(std::string(name));
      if (!option || option->count() == 0) return std::nullopt;
      return option->as<std::string>();
    };
    invocation_.name = optional("--name");
    invocation_.file = optional("--file");
    invocation_.image = optional("--image");
    // True when neither SLOT nor --file was given, and also when both were.
    if (spec.id == CommandId::MacroShow && invocation_.operands.empty() == !invocation_.file) {
      return usageError("macro show needs a SLOT or --file FILE.mf, not both");
    }
    // Without --hid, hidSource stays empty.
    if (app_.count("--hid") > 0) invocation_.hidSource = hid_;
    // The dereference relies on the check having already parsed the same text; "--device 0x10"
    // selects mouse 16.
    if (!device_.empty()) invocation_.device = static_cast<std::size_t>(*parseNumber(device_));
    if (!wait_.empty()) invocation_.waitSeconds = static_cast<int>(*parseNumber(wait_));
    return invocation_;
  }

 private:
  // Splits the words at the first blank: "set dpi" becomes leaf "dpi" under group "set", while
  // "list" goes under the program itself.
  void addCommand(const CommandSpec& spec) {
    const auto space = spec.words.find(' ');
    CLI::App* parent = space == std::string_view::npos ? &app_ : group(spec.words.substr(0, space));
    const std::string name(space == std::string_view::npos ? spec.words
                                                           : spec.words.substr(space + 1));
    CLI::App* leaf = parent->add_subcommand(name, std::string(spec.summary));
    leaves_[leaf] = &spec;
    std::vector<std::pair<CLI::Option*, const std::string*>>& operands = operands_[leaf];
    for (const Operand& operand : spec.operands) {
      // text_ is a deque, so emplace_back never moves the earlier strings and the references held
      // by CLI11 and operands_ stay valid; value and text_.back() are the same string.
      const std::string& value = text_.emplace_back();
      CLI::Option* option = leaf->add_option(std::string(operand.name), text_.back());
      option->required(!operand.optional);
      switch (operand.kind) {
        case Kind::Number:
          option->type_name("NUMBER")->check(numberIn(operand.minimum, operand.maximum));
          break;
        case Kind::ReportRate:
          option->type_name("NUMBER")->check(reportRate());
          break;
        case Kind::OnOff:
          option->type_name("")->transform(onOff());
          break;
        // Text operands are stored as given, with no check.
        case Kind::Text:
          break;
      }
      operands.emplace_back(option, &value);
    }
    if (spec.options & kOptionName) {
      leaf->add_option("--name", text_.emplace_back(), "the macro's name")->type_name("NAME");
    }
    if (spec.options & kOptionFile) {
      CLI::Option* file =
          leaf->add_option("--file", text_.emplace_back(), "a macro file")->type_name("FILE.mf");
      // Ties --file to the command's first operand, so a command with kOptionFile needs at least
      // one operand; CLI11 then rejects giving both.
      file->excludes(operands.front().first);
    }
    if (spec.options & kOptionImage) {
      // Required, so a firmware command without --image ends in RequiredError.
      leaf->add_option("--image", text_.emplace_back(), "the firmware image")
          ->type_name("FILE")
          ->required();
    }
  }

  // The group of that name, added with its first command.
  CLI::App* group(std::string_view name) {
    // Memoized, so "set profile" and "set dpi" share one "set" subcommand; the keys are views into
    // the static table's words.
    if (const auto found = groups_.find(name); found != groups_.end()) return found->second;
    const Group& g = *std::find_if(std::begin(kGroups), std::end(kGroups),
                                   [name](const Group& k) { return k.name == name; });
    CLI::App* sub = app_.add_subcommand(std::string(g.name), std::string(g.summary));
    // A group named alone, such as "vexmoctl set", raises RequiredError.
    sub->require_subcommand(1);
    return groups_[name] = sub;
  }

  // The command the arguments reached: a command, a group or the program.
  CLI::App* deepest() {
    CLI::App* app = &app_;
    while (!app->get_subcommands().empty()) app = app->get_subcommands().front();
    return app;
  }

  static std::string commandPath(const CLI::App* app) {
    std::string path;
    // Prefixes each name while moving up and stops below the program, which is named "vexmoctl":
    // dpi gives "vexmoctl set dpi".
    for (; app && app->get_parent(); app = app->get_parent()) path = " " + app->get_name() + path;
    return "vexmoctl" + path;
  }

  // When the arguments stopped at a group or at the program: which command
  // is missing or unknown.
  std::optional<std::string> missingCommand() {
    const CLI::App* app = deepest();
    // A command or help was reached, so the missing piece is an operand and CLI11's message
    // stands.
    if (leaves_.contains(app) || app == help_) return std::nullopt;
    const std::string group = app == &app_ ? "" : app->get_name();
    const std::vector<std::string> rest = app_.remaining();
    if (!rest.empty()) {
      // The first word no subcommand matched is taken as the unknown command: "foo" left over
      // under set gives unknown command "set foo".
      return "unknown command \"" + (group.empty() ? "" : group + " ") + rest.front() + "\"";
    }
    return group.empty() ? "no command given" : group + " needs a command";
  }

  static std::string helpText(const CLI::App* app) {
    return app->get_formatter()->make_help(app, commandPath(app), CLI::AppFormatMode::Normal);
  }

  UsageError usageError(std::string message) {
    const CLI::App* app = deepest();
    // A group or the program without its command: what it offers.
    if (app == help_) return {std::move(message), ""};
    if (!leaves_.contains(app)) return {std::move(message), helpText(app)};
    return {std::move(message), "(" + commandPath(app) + " --help explains it)\n"};
  }

  ParseResult helpOf(const std::vector<std::string>& topic) {
    const CLI::App* app = &app_;
    // Walks the topic from the program through all subcommands by name, not just the parsed ones;
    // an empty topic gives the program's help.
    for (const std::string& word : topic) {
      const auto found =
          app->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; });
      // "help help" and unknown words are usage errors; since deepest() is help_ here, the error
      // carries no help text.
      if (found.empty() || found.front() == help_) {
        return usageError("no help on \"" + CLI::detail::join(topic, " ") + "\"");
      }
      app = found.front();
    }
    return HelpRequest{helpText(app)};
  }

  CLI::App app_;
  CLI::App* help_ = nullptr;
  Invocation invocation_;
  std::string hid_;
  std::string device_;
  std::string wait_;
  std::vector<std::string> topic_;
  std::deque<std::string> text_;  // the values CLI11 stores; a deque keeps them in place
  // groups_ maps a first word to its group subcommand, leaves_ maps each command's subcommand to
  // its spec, and operands_ pairs each operand option with its string in table order.
  std::map<std::string_view, CLI::App*> groups_;
  std::map<const CLI::App*, const CommandSpec*> leaves_;
  std::map<const CLI::App*, std::vector<std::pair<CLI::Option*, const std::string*>>> operands_;
};

}  // namespace

std::span<const CommandSpec> commandTable() {
  return commands();
}

const CommandSpec& commandSpec(CommandId id) {
  // The result is dereferenced, so the id needs an entry; every CommandId in arguments.h has one
  // in the table.
  return *std::find_if(commands().begin(), commands().end(),
                       [id](const CommandSpec& s) { return s.id == id; });
}

std::optional<long long> parseNumber(std::string_view text) {
  // The prefix counts only when something follows it, so "0x" alone is read as decimal and
  // rejected at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  long long value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, hex ? 16 : 10);
  // The whole text must be used: "12a" and "" give nothing and "0x1F" gives 31; a value beyond
  // long long makes from_chars fail.
  if (text.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

ParseResult parseArguments(std::span<const std::string> args) {
  // A Parser fills its own Invocation and binds options to its members, so each call builds a new
  // one.
  return Parser().parse(args);
}

}  // namespace vexmo::cli
