// The tool's terminal side: its three streams, the questions (answered on a
// terminal, by --yes, or refused), the system's messages on standard error,
// and the progress bar fed by the progress overlay's fractions.
#pragma once

#include <filesystem>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/user_prompts.h"
#include "settings/ui_interfaces.h"

namespace vexmo::cli {

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool inputIsTerminal = false;
  bool errorIsTerminal = false;
};

// Answers the operations' questions and shows their messages. A question is
// answered yes by --yes; otherwise asked on the terminal; with neither it is
// refused (answered no, and refused() tells the command so). A file dialog
// is answered with the file the command line named (setFile), or cancelled.
class Prompter final : public UserPrompts {
 public:
  Prompter(Console& console, bool yes) : console_(console), yes_(yes) {}

  void setFile(std::filesystem::path file) { file_ = std::move(file); }

  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return file_;
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return file_; }
  void message(std::string_view text, std::string_view caption = {}) override;
  bool ask(std::string_view text, std::string_view caption,
           Question buttons = Question::YesNo) override;

  bool refused() const { return refused_; }
  // True once any question was answered no (refusals included).
  bool declined() const { return declined_; }
  // True once any message was shown (the operations show one when they fail).
  bool messageShown() const { return messageShown_; }

 private:
  Console& console_;
  bool yes_;
  std::optional<std::filesystem::path> file_;
  bool refused_ = false;
  bool declined_ = false;
  bool messageShown_ = false;
};

// Draws "[#####     ]  50%" on standard error while the overlay is shown, and
// only when standard error is a terminal.
class ProgressBar final : public settings::ProgressSink {
 public:
  explicit ProgressBar(Console& console) : console_(console) {}
  void progressShown(bool visible) override;
  void progressChanged(double fraction) override;
  // While muted nothing is drawn: the read at connect, which comes before the
  // questions a command asks.
  void mute(bool muted);

 private:
  void draw(double fraction);  // mutex_ held

  Console& console_;
  std::mutex mutex_;
  bool visible_ = false;
  bool muted_ = false;
  int lastPercent_ = -1;
};

// A message of the system as one line: its line breaks (CR LF or LF) become
// blanks.
std::string oneLine(std::string_view text);

}  // namespace vexmo::cli
