/*
 * Splits a text in one pass: Run calls Step until the text is used up or an error is set, and each
 * Step acts on the character at pos_. Characters gather in word_, which EndWord moves to command_,
 * which EndCommand moves to result_. Fail ends the pass and drops the commands already split, so a
 * caller gets either commands or an error.
 */
#include "api/ShellWords.h"

namespace vek::suite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsOperator(char c) {
  return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')';
}

class Splitter {
 public:
  explicit Splitter(std::string_view text) : text_(text) {}

  ShellSplit Run() {
    while (pos_ < text_.size() && result_.error.empty()) Step();
    // The last command may lack a line end. After an error this must not run, or the unfinished
    // command would land in the cleared list.
    if (result_.error.empty()) EndCommand();
    return std::move(result_);
  }

 private:
  void Step() {
    const char c = text_[pos_];
    if (c == '\n') {
      EndWord();
      EndCommand();
      ++line_;
      ++pos_;
    } else if (IsBlank(c) || (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')) {
      // A carriage return before a line end (a file written with CR LF
      // line ends) ends the word, as a blank does.
      EndWord();
      ++pos_;
    } else if (c == '#' && !in_word_) {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (c == '\'') {
      StartWord();
      SingleQuoted();
    } else if (c == '"') {
      StartWord();
      DoubleQuoted();
    } else if (c == '\\') {
      Backslash();
    } else if (c == '\0') {
      Fail("a NUL byte cannot be part of an edit");
    } else if (IsOperator(c)) {
      Fail(std::string("the character ") + c + " must be quoted ('" + c + "')");
    } else {
      StartWord();
      word_.push_back(c);
      ++pos_;
    }
  }

  void Backslash() {
    if (pos_ + 1 >= text_.size()) {
      Fail("the text ends with a backslash");
      return;
    }
    const char next = text_[pos_ + 1];
    pos_ += 2;
    // No word is started or ended here, so ab, a backslash, a line end and cd give the one word
    // abcd.
    if (next == '\n') {  // the line goes on
      ++line_;
      return;
    }
    if (next == '\0') {
      Fail("a NUL byte cannot be part of an edit");
      return;
    }
    StartWord();
    word_.push_back(next);
  }

  void SingleQuoted() {
    const int start_line = line_;
    ++pos_;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        return;
      }
      if (c == '\0') {
        Fail("a NUL byte cannot be part of an edit");
        return;
      }
      if (c == '\n') ++line_;
      word_.push_back(c);
    }
    // The error names the line of the opening quote, not the last line of the text.
    line_ = start_line;
    Fail("a single quote is not closed");
  }

  void DoubleQuoted() {
    const int start_line = line_;
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c == '\0') {
        Fail("a NUL byte cannot be part of an edit");
        return;
      }
      if (c == '\\' && pos_ + 1 < text_.size()) {
        const char next = text_[pos_ + 1];
        if (next == '\n') {
          ++line_;
          pos_ += 2;
          continue;
        }
        // Before any other character the backslash stays: "\d" gives both characters.
        if (next == '"' || next == '\\' || next == '$' || next == '`') {
          word_.push_back(next);
          pos_ += 2;
          continue;
        }
      }
      if (c == '\n') ++line_;
      word_.push_back(c);
      ++pos_;
    }
    line_ = start_line;
    Fail("a double quote is not closed");
  }

  // An open word is marked by in_word_, not by a non-empty word_, so '' gives an empty word and
  // a'b'c gives abc. The command's line is taken at its first word only, so later continuation
  // lines don't move it.
  void StartWord() {
    if (!in_word_ && command_.words.empty()) command_.line = line_;
    in_word_ = true;
  }
  void EndWord() {
    if (!in_word_) return;
    command_.words.push_back(std::move(word_));
    // A moved-from string has an unspecified value; the next word must start empty.
    word_.clear();
    in_word_ = false;
  }
  void EndCommand() {
    EndWord();
    if (!command_.words.empty()) result_.commands.push_back(std::move(command_));
    command_ = ShellCommand();
  }
  void Fail(std::string message) {
    result_.error = std::move(message);
    result_.error_line = line_;
    result_.commands.clear();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool in_word_ = false;
  std::string word_;
  ShellCommand command_;
  ShellSplit result_;
};

}  // namespace

ShellSplit SplitShellWords(std::string_view text) { return Splitter(text).Run(); }

}  // namespace vek::suite
