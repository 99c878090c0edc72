// Ctrl-C and SIGTERM while vexmoctl writes to the mouse. A sequence of writes
// (restore, reset, a macro write, removal, defragmentation, a firmware
// upgrade) cut in the middle leaves the mouse half written, so the signals are
// taken by a watcher thread: outside a sequence they end the program as
// always; during one the first says the operation is finishing, and the
// program exits with 128 + the signal's number once the sequence is over.
#pragma once

namespace vexmo::cli {

// Blocks SIGINT and SIGTERM and starts the watcher. Called once at the start
// of main, before any other thread exists (threads inherit the mask).
void watchInterruptions();

// Holds the signals while it lives; sequences may nest, the outermost one
// decides. Without watchInterruptions (in-process runs) it changes nothing.
class WriteSequence {
 public:
  WriteSequence();
  ~WriteSequence();
  WriteSequence(const WriteSequence&) = delete;
  WriteSequence& operator=(const WriteSequence&) = delete;
};

// A question to the user comes before the writes it decides on, so nothing is
// half written while it waits: the signals end the program as usual (and one
// held until then ends it now).
class QuestionWait {
 public:
  QuestionWait();
  ~QuestionWait();
  QuestionWait(const QuestionWait&) = delete;
  QuestionWait& operator=(const QuestionWait&) = delete;

 private:
  int sequences_ = 0;
};

}  // namespace vexmo::cli
