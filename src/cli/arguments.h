// The command line of vexmoctl, parsed with CLI11: global options, then a
// command of the table below with its operands and options; options may stand
// before or after the command. Parsing checks the shape and the operands'
// values (ranges, choices), so the commands get operands that are known good.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexmo::cli {

enum class CommandId {
  List,
  Show,
  Functions,
  SetProfile,
  SetDpiLevel,
  SetDpi,
  SetReportRate,
  SetAngleSnap,
  SetWheelRate,
  SetButton,
  SetProfileName,
  MacroList,
  MacroShow,
  MacroExport,
  MacroImport,
  MacroRemove,
  MacroRename,
  MacroDefrag,
  Backup,
  Restore,
  Reset,
  FirmwareUpgrade,
  FirmwareRecover,
  SnapshotList,
  SnapshotShow,
  SnapshotRestore,
  SnapshotSave,
};

// Options a command accepts besides the global ones.
enum CommandOption : unsigned {
  kOptionName = 1,
  kOptionFile = 2,
  kOptionImage = 4,
};

// One operand of a command: any text, a number within [minimum, maximum]
// (decimal or 0x hex), on|off (case ignored) or a report rate.
struct Operand {
  enum class Kind { Text, Number, OnOff, ReportRate };
  std::string_view name;
  Kind kind = Kind::Text;
  int minimum = 0;
  int maximum = 0;
  bool optional = false;
};

struct CommandSpec {
  CommandId id;
  std::string_view words;  // "set dpi"
  std::vector<Operand> operands;
  unsigned options;
  std::string_view summary;
};

// Every command, in the order the help lists them. A command of two words
// belongs to the group its first word names ("set", "macro", "firmware").
std::span<const CommandSpec> commandTable();
const CommandSpec& commandSpec(CommandId id);

struct Invocation {
  std::optional<std::string> hidSource;  // --hid
  std::size_t device = 0;                // --device
  std::optional<int> waitSeconds;        // --wait; none: no limit
  bool json = false;                     // --json
  bool yes = false;                      // --yes
  CommandId command = CommandId::List;
  std::vector<std::string> operands;  // as given, in the table's order
  std::optional<std::string> name;    // --name
  std::optional<std::string> file;    // --file
  std::optional<std::string> image;   // --image
};

// Text for standard output and status 0: --help, --version, help TOPIC.
struct HelpRequest {
  std::string text;
};

// Status 2: what is wrong, then the help of the command the arguments reached
// (a group's when its command is missing) or a line saying where to find it.
struct UsageError {
  std::string message;
  std::string help;
};

using ParseResult = std::variant<Invocation, HelpRequest, UsageError>;

// Parses the arguments after the program name.
ParseResult parseArguments(std::span<const std::string> args);

// A number operand as the parser accepts it: decimal or 0x hex.
std::optional<long long> parseNumber(std::string_view text);

}  // namespace vexmo::cli
