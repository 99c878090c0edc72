// The questions, messages and file choices that operations put to the user.
// The window answers them with its dialogs, vexmoctl on the terminal (or with
// --yes and the files named on its command line); tests script them. Workers
// call them from their own thread: a window implementation blocks the worker
// until the user has answered on the interface thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexmo {

// What a file dialog offers.
enum class FileKind {
  Backup,    // "*.mbf"
  Macro,     // "*.mf"
  Firmware,  // "*.bin"
};

// The buttons of a question.
enum class Question { YesNo, OkCancel };

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // The save dialog, proposing `proposedName`; nothing when cancelled.
  virtual std::optional<std::filesystem::path> chooseFileToSave(
      FileKind kind, const std::string& proposedName) = 0;
  // The open dialog; nothing when cancelled.
  virtual std::optional<std::filesystem::path> chooseFileToOpen(FileKind kind) = 0;
  // True for Yes (or OK).
  virtual bool ask(std::string_view text, std::string_view caption,
                   Question buttons = Question::YesNo) = 0;
  // A message box with an OK button; an empty caption is the window's title.
  virtual void message(std::string_view text, std::string_view caption = {}) = 0;
};

}  // namespace vexmo
