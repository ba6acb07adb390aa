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
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vek {

// Bytes appended at the end of a buffer that grows. The appends are inline:
// the output path appends many small pieces, and a std::string's appends go
// through out-of-line library code for every one of them.
class TextBuffer {
 public:
  void append(const char* p, std::size_t n) {
    if (n > capacity_ - size_) Grow(n);
    if (n != 0) std::memcpy(data_.get() + size_, p, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void push_back(char c) {
    if (size_ == capacity_) Grow(1);
    data_[size_++] = c;
  }
  // Room for n more bytes at the end; Advance(k) then keeps k of them.
  char* Room(std::size_t n) {
    if (n > capacity_ - size_) Grow(n);
    return data_.get() + size_;
  }
  void Advance(std::size_t k) { size_ += k; }

  // Drops the bytes from n on (n <= size()); the memory stays.
  void Truncate(std::size_t n) { size_ = n; }
  void clear() { size_ = 0; }
  void reserve(std::size_t n) {
    if (n > capacity_) Grow(n - size_);
  }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // Valid until the buffer grows.
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  std::string str() const { return std::string(view()); }

 private:
  void Grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class OutputBuffer {
 public:
  OutputBuffer();                        // in memory
  explicit OutputBuffer(std::FILE* stream);
  ~OutputBuffer();

  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  TextBuffer& text() { return text_; }
  void Append(std::string_view s) { text_.append(s); }
  // What an output in memory holds, taken out of it.
  std::string Take() {
    std::string t = text_.str();
    text_.clear();
    return t;
  }

  // After whole lines: writes the buffer out when it is large, or at once
  // when the stream is written line by line.
  void Commit() {
    if (stream_ != nullptr && (line_by_line_ || text_.size() >= kChunk)) Flush();
  }
  // Whole lines made elsewhere (a worker's batch): appended as by Append
  // and Commit, or, when large, written out behind what is buffered without
  // a copy.
  void Write(std::string_view lines);

  // Writes everything buffered and flushes the stream (standard output
  // first, for standard error). False once a write has failed.
  bool Flush();

  // True once a write to the stream failed (a full disk, a closed pipe).
  bool Failed() const { return failed_; }
  // True when the stream is a terminal (a user, not a script, reads it).
  bool IsTerminal() const { return terminal_; }
  std::FILE* stream() const { return stream_; }

  // For a buffer that carries an XML document: on a terminal, the C1
  // controls in it go out as character references
  // (platform/VEKTerminalText.h).
  void SetXmlDocument(bool on) { xml_ = on; }

  // Standard error writes line by line and flushes standard output first.
  void SetFlushFirst(OutputBuffer* other) { flush_first_ = other; }
  void SetLineByLine(bool on) { line_by_line_ = on; }
  // A buffer in memory whose text is printed later on a terminal: its
  // writers write for one.
  void SetTerminal(bool on) { terminal_ = on; }

 private:
  static constexpr std::size_t kChunk = 1 << 18;

  // Writes bytes to the stream, in the form the stream takes.
  void Put(std::string_view bytes);

  std::FILE* stream_ = nullptr;
  TextBuffer text_;
  OutputBuffer* flush_first_ = nullptr;
  bool line_by_line_ = false;
  bool terminal_ = false;
  bool xml_ = false;
  bool failed_ = false;
};

// The process's standard output and standard error. Standard output is
// written in large pieces (line by line on a terminal); standard error line
// by line, after standard output.
OutputBuffer& StandardOutput();
OutputBuffer& StandardError();

}  // namespace vek

#endif  // VEK_PLATFORM_VEKOUTPUT_H_
