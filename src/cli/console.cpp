/*
 * Shows the operations' messages and questions on standard error, one line each, and reads yes or
 * no from standard input. ProgressBar draws a bar there whenever the whole percent changes; its
 * mutex guards the visible, muted and last-percent state while it draws.
 */
#include "cli/console.h"

#include <algorithm>

#include "cli/interruptions.h"
#include "common/ascii_case.h"

namespace vexmo::cli {

namespace {

constexpr int kBarWidth = 40;

// Case is ignored but blanks are not: "Y" and "OK" count as yes, " y" does not.
bool isYes(std::string_view text) {
  const std::string answer = lowerAscii(text);
  return answer == "y" || answer == "yes" || answer == "ok";
}

}  // namespace

// A CR LF pair becomes a single blank, as does a lone CR or LF: "a\r\nb" gives "a b".
std::string oneLine(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
  }
  return line;
}

void Prompter::message(std::string_view text, std::string_view caption) {
  messageShown_ = true;
  if (!caption.empty()) console_.err << oneLine(caption) << ": ";
  console_.err << oneLine(text) << '\n';
}

bool Prompter::ask(std::string_view text, std::string_view caption, Question /*buttons*/) {
  if (yes_) return true;
  if (!console_.inputIsTerminal) {
    // A refusal also counts as declined.
    refused_ = declined_ = true;
    console_.err << "vexmoctl: this asks \"" << oneLine(text)
                 << "\"; answer on a terminal or give --yes\n";
    return false;
  }
  if (!caption.empty()) console_.err << oneLine(caption) << ": ";
  console_.err << oneLine(text) << " [y/N] " << std::flush;
  std::string answer;
  const QuestionWait wait;
  // End of input or a read error counts as no; declined_ stays true once set.
  const bool yes = std::getline(console_.in, answer) && isYes(answer);
  declined_ = declined_ || !yes;
  return yes;
}

void ProgressBar::mute(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

void ProgressBar::progressShown(bool visible) {
  if (!console_.errorIsTerminal) return;
  std::lock_guard lock(mutex_);
  // A show or hide while muted is dropped, and visible_ keeps its earlier value.
  if (muted_) return;
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    lastPercent_ = -1;
    draw(0.0);
  } else {
    // 48 blanks cover the 47 characters the bar takes: "[", 40 cells, "] ", three digits and "%".
    console_.err << '\r' << std::string(kBarWidth + 8, ' ') << '\r' << std::flush;
  }
}

void ProgressBar::progressChanged(double fraction) {
  if (!console_.errorIsTerminal) return;
  std::lock_guard lock(mutex_);
  if (visible_ && !muted_) draw(fraction);
}

void ProgressBar::draw(double fraction) {
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Truncated: 0.505 gives 50% and 20 '#' cells; the number is padded to three characters, so 5
  // prints as "  5%".
  const int percent = static_cast<int>(f * 100.0);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  const int filled = static_cast<int>(f * kBarWidth);
  std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
  const std::string number = std::to_string(percent);
  bar += std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%";
  console_.err << bar << std::flush;
}

}  // namespace vexmo::cli
