/*
 * Collects output text in memory and passes it to a stdio stream in large pieces or line by line.
 * Commit and Write decide when bytes leave, and Put is the one place that hands them to the
 * stream.
 */
#include "platform/VEKOutput.h"

#include <unistd.h>

#include "platform/VEKLiveLine.h"
#include "platform/VEKTerminalText.h"

namespace vek {

void TextBuffer::Grow(std::size_t n) {
  // Doubles until n fits: 250 bytes held in 256 with 600 more to come goes through 512 to 1024.
  std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
  while (capacity - size_ < n) capacity *= 2;
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

OutputBuffer::OutputBuffer() = default;

OutputBuffer::OutputBuffer(std::FILE* stream) : stream_(stream) {
  const int fd = stream != nullptr ? ::fileno(stream) : -1;
  terminal_ = fd >= 0 && ::isatty(fd) == 1;
  line_by_line_ = terminal_;
  // Room for a buffer just short of kChunk plus one piece below kChunk / 4, so such a Write need
  // not grow it.
  if (stream_ != nullptr) text_.reserve(kChunk + (kChunk >> 2));
}

OutputBuffer::~OutputBuffer() {
  if (stream_ != nullptr) Flush();
}

void OutputBuffer::Write(std::string_view lines) {
  if (stream_ == nullptr || line_by_line_ || lines.size() < kChunk / 4) {
    text_.append(lines);
    Commit();
    return;
  }
  // The direct path bypasses Flush, so it must itself put the other stream first and then the
  // older buffered text.
  if (flush_first_ != nullptr) flush_first_->Flush();
  if (!text_.empty()) {
    Put(text_.view());
    text_.clear();
  }
  Put(lines);
}

void OutputBuffer::Put(std::string_view bytes) {
  if (xml_ && terminal_) {
    std::string shown;
    AppendTerminalXml(&shown, bytes);
    if (std::fwrite(shown.data(), 1, shown.size(), stream_) != shown.size()) failed_ = true;
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) failed_ = true;
}

bool OutputBuffer::Flush() {
  if (flush_first_ != nullptr) flush_first_->Flush();
  if (stream_ == nullptr) return !failed_;
  // A progress line on the terminal goes first (it comes back when next
  // drawn).
  const LiveLineWriting writing(terminal_ && (!text_.empty() || line_by_line_));
  if (!text_.empty()) {
    Put(text_.view());
    text_.clear();
  }
  // ferror also catches an error left on the stream by an earlier write.
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed_ = true;
  return !failed_;
}

OutputBuffer& StandardOutput() {
  // Never destroyed: the buffer is flushed at the end of each run, and what
  // the host prints after that is its own.
  static OutputBuffer* out = new OutputBuffer(stdout);
  return *out;
}

OutputBuffer& StandardError() {
  static OutputBuffer* err = [] {
    auto* e = new OutputBuffer(stderr);
    e->SetLineByLine(true);
    // The pointer stays valid because standard output's buffer is never destroyed.
    e->SetFlushFirst(&StandardOutput());
    return e;
  }();
  return *err;
}

}  // namespace vek
