// The command line of vexmoctl: global options, then a command of the table
// below with its operands and options. Parsing checks the shape only (which
// command, how many operands, which options); the commands check the values.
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
};

// Options a command accepts besides the global ones.
enum CommandOption : unsigned {
  kOptionYes = 1,
  kOptionName = 2,
  kOptionFile = 4,
  kOptionImage = 8,
};

struct CommandSpec {
  CommandId id;
  std::string_view words;     // "set dpi"
  std::string_view operands;  // "L X [Y]"
  int minOperands;
  int maxOperands;
  unsigned options;
  std::string_view summary;
};

// Every command, in the order the help lists them.
std::span<const CommandSpec> commandTable();
const CommandSpec& commandSpec(CommandId id);

struct Invocation {
  std::optional<std::string> hidSource;  // --hid
  std::size_t device = 0;                // --device
  bool json = false;                     // --json
  bool yes = false;                      // --yes
  CommandId command = CommandId::List;
  std::vector<std::string> operands;
  std::optional<std::string> name;   // --name
  std::optional<std::string> file;   // --file
  std::optional<std::string> image;  // --image
};

// --help: the tool's help (topic empty), a group's ("set", "macro",
// "firmware") or a command's ("set dpi").
struct HelpRequest {
  std::string topic;
};

struct UsageError {
  std::string message;
};

using ParseResult = std::variant<Invocation, HelpRequest, UsageError>;

// Parses the arguments after the program name.
ParseResult parseArguments(std::span<const std::string> args);

// The help text of a topic; empty for an unknown one.
std::string helpText(std::string_view topic);

}  // namespace vexmo::cli
