/*
 * Builds a transaction's block lazily: adjoining kept blocs grow one range of the source, copied
 * into out_ only when a gap, a rewritten bloc or Finish forces it. The source bytes must stay
 * valid until then.
 */
#include "engine/TransactionWriter.h"

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek {

namespace fmt = vek::format;

void AppendMemoryItem(std::string* out, std::uint8_t code, std::string_view payload) {
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  const std::size_t used =
      EncodeVarint32(head + 1, static_cast<std::uint32_t>(payload.size()));
  out->append(head, 1 + used);
  out->append(payload);
}

void StartMemoryForm(std::string* out) {
  out->push_back(static_cast<char>(fmt::kMemoryMagic));
  out->push_back(static_cast<char>(fmt::kMemoryVersion));
}

void TransactionWriter::Begin(std::string_view source_block) {
  source_ = source_block;
  out_.clear();
  kept_start_ = kept_end_ = fmt::kMemoryHeaderSize;
  items_ = 0;
  whole_ = true;
}

void TransactionWriter::KeepBloc(std::size_t start, std::size_t end) {
  // With [2, 10) kept and [25, 40) next, 25 differs from 10: the first range is copied out and a
  // new one starts at 25.
  if (start != kept_end_) {
    FlushKept();
    whole_ = false;
    kept_start_ = start;
  }
  kept_end_ = end;
  items_ += end - start;
}

void TransactionWriter::AddBloc(std::string_view bloc) {
  FlushKept();
  whole_ = false;
  if (out_.empty()) StartMemoryForm(&out_);
  const std::size_t before = out_.size();
  AppendMemoryItem(&out_, fmt::kChar, bloc);
  items_ += out_.size() - before;
}

void TransactionWriter::FlushKept() {
  if (kept_end_ > kept_start_) {
    if (out_.empty()) StartMemoryForm(&out_);
    out_.append(source_.substr(kept_start_, kept_end_ - kept_start_));
  }
  // Emptying the range keeps a second Finish from appending it again.
  kept_start_ = kept_end_;
}

bool TransactionWriter::Unchanged() const {
  // A block without blocs, or with bytes behind the last kept one, does not count as unchanged.
  return whole_ && items_ > 0 && kept_end_ == source_.size();
}

const std::string& TransactionWriter::Finish() {
  FlushKept();
  return out_;
}

std::size_t TransactionWriter::Size() const {
  // Includes kept bytes not yet copied, so it holds before Finish too.
  return items_ == 0 ? 0 : fmt::kMemoryHeaderSize + items_;
}

}  // namespace vek
