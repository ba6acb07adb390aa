#include "suite/SuiteOutput.h"

#include "suite/FieldText.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

std::string& MessageCommand() {
  static std::string command;
  return command;
}

}  // namespace

void SetMessageCommand(std::string_view command) { MessageCommand() = command; }

std::string MessageHead() {
  return MessageCommand().empty() ? "vekrec" : "vekrec " + MessageCommand();
}

SuiteOutput::SuiteOutput(std::string_view command, std::size_t total)
    : out_(StandardOutput()),
      err_(StandardError()),
      progress_(err_, "vekrec " + std::string(command), total) {}

void SuiteOutput::Emit(std::string_view out, std::string_view err) {
  if (out.empty() && err.empty()) return;
  // The progress line goes only where the terminal shows something else.
  if (!err.empty() || (!out.empty() && out_.IsTerminal())) progress_.Clear();
  if (!out.empty()) {
    out_.text().append(out);
    out_.Commit();
  }
  if (!err.empty()) {
    err_.text().append(err);
    err_.Flush();  // standard output first
  }
}

bool SuiteOutput::Finish() {
  progress_.Clear();
  if (out_.Flush()) return true;
  err_.text().append(MessageHead() + ": standard output could not be written\n");
  err_.Flush();
  return false;
}

void AppendMessage(std::string* err, std::string_view path, std::string_view message,
                   bool terminal) {
  // The head of a message in colour, where colour is on, so that it stands
  // out among a run's lines.
  AppendColored(err, kColorError, MessageHead() + ":", ColorErr());
  err->push_back(' ');
  if (!path.empty()) {
    AppendField(err, path, terminal);
    err->append(": ");
  }
  AppendField(err, message, terminal);
  err->push_back('\n');
}

void SayError(std::string_view path, std::string_view message) {
  OutputBuffer& err = StandardError();
  std::string line;
  AppendMessage(&line, path, message, err.IsTerminal());
  err.text().append(line);
  err.Flush();
}

}  // namespace vek::suite
