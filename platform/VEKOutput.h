// Text on its way out of the tools, in one large buffer.
//
// Writers append to text() (numbers with std::to_chars, no formatted print
// per field) and call Commit() after whole lines; the buffer is passed on to
// its stream in large pieces, through stdio, so that it keeps its place
// among what the host program itself prints. A buffer whose stream is a
// terminal writes line by line instead, so that a user sees each line when
// it is made.
//
// The lines of standard output and standard error keep their order:
// anything written to standard error flushes standard output first.
//
// A buffer without a stream keeps its text in memory, for a caller that
// prints it later (the suite program prints each record's output in order).
#ifndef VEK_PLATFORM_VEKOUTPUT_H_
#define VEK_PLATFORM_VEKOUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace vek {

class OutputBuffer {
 public:
  OutputBuffer();                        // in memory
  explicit OutputBuffer(std::FILE* stream);
  ~OutputBuffer();

  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::string& text() { return text_; }
  void Append(std::string_view s) { text_.append(s); }

  // After whole lines: writes the buffer out when it is large, or at once
  // when the stream is written line by line.
  void Commit() {
    if (stream_ != nullptr && (line_by_line_ || text_.size() >= kChunk)) Flush();
  }
  // Writes everything buffered and flushes the stream (standard output
  // first, for standard error). False once a write has failed.
  bool Flush();

  // True once a write to the stream failed (a full disk, a closed pipe).
  bool Failed() const { return failed_; }
  // True when the stream is a terminal (a user, not a script, reads it).
  bool IsTerminal() const { return terminal_; }
  std::FILE* stream() const { return stream_; }

  // Standard error writes line by line and flushes standard output first.
  void SetFlushFirst(OutputBuffer* other) { flush_first_ = other; }
  void SetLineByLine(bool on) { line_by_line_ = on; }

 private:
  static constexpr std::size_t kChunk = 1 << 18;

  std::FILE* stream_ = nullptr;
  std::string text_;
  OutputBuffer* flush_first_ = nullptr;
  bool line_by_line_ = false;
  bool terminal_ = false;
  bool failed_ = false;
};

// The process's standard output and standard error. Standard output is
// written in large pieces (line by line on a terminal); standard error line
// by line, after standard output.
OutputBuffer& StandardOutput();
OutputBuffer& StandardError();

}  // namespace vek

#endif  // VEK_PLATFORM_VEKOUTPUT_H_
