// Where the suite commands print: each record's lines for standard output
// and its messages for standard error, written in the order of the records
// (the calls come in that order, one at a time), with the progress line
// taken away before anything is written and shown again when it is due.
//
// Messages are one line each, "vekrec CMD: PATH: what" (the command that
// runs, the record or file they are about, what is wrong); texts of records
// and paths in them are written as fields are (suite/FieldText.h).
#ifndef VEK_SUITE_SUITEOUTPUT_H_
#define VEK_SUITE_SUITEOUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/VEKOutput.h"
#include "suite/Progress.h"

namespace vek::suite {

class SuiteOutput {
 public:
  // command: "check", for the progress line; total: the records to come.
  SuiteOutput(std::string_view command, std::size_t total);

  // Whether standard output and standard error are terminals, for the
  // fields written for them.
  bool OutTerminal() const { return out_.IsTerminal(); }
  bool ErrTerminal() const { return err_.IsTerminal(); }

  // The lines of one record, as they are: for standard output, then for
  // standard error.
  void Emit(std::string_view out, std::string_view err);
  // The progress after done records.
  void Tick(std::size_t done) { progress_.Show(done); }
  // Flushes standard output; false (and the error said) when it could not
  // be written.
  bool Finish();
  // Flushes standard output; false when it could not be written (nothing
  // said).
  bool FlushOut() { return out_.Flush(); }
  // True once a write to standard output failed.
  bool OutFailed() const { return out_.Failed(); }

 private:
  OutputBuffer& out_;
  OutputBuffer& err_;
  Progress progress_;
};

// The command that runs, for the head of every message: set once, before
// the command runs.
void SetMessageCommand(std::string_view command);
// "vekrec CMD", or "vekrec" before a command is known.
std::string MessageHead();

// Appends "vekrec CMD: PATH: message\n" to *err, the path as a field.
void AppendMessage(std::string* err, std::string_view path, std::string_view message,
                   bool terminal);

// Writes "vekrec CMD: PATH: message" (or without PATH when it is empty) on
// standard error at once.
void SayError(std::string_view path, std::string_view message);

}  // namespace vek::suite

#endif  // VEK_SUITE_SUITEOUTPUT_H_
