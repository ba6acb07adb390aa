#include "record/TransactionReader.h"

#include <cstring>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek {
namespace {

namespace fmt = vek::format;

// What the walk places behind the bytes of every bloc: the end-marker item,
// a filler of '0' and a NUL (51 bytes).
constexpr std::size_t kFillerSize = 40;
constexpr std::size_t kTailSize = sizeof fmt::kEndMarkerItem + kFillerSize + 1;

char TailByte(std::size_t i) {
  if (i < sizeof fmt::kEndMarkerItem) return static_cast<char>(fmt::kEndMarkerItem[i]);
  if (i < kTailSize - 1) return '0';
  return '\0';
}

bool HasMemoryHeader(std::string_view buf) {
  return buf.size() >= fmt::kMemoryHeaderSize &&
         static_cast<std::uint8_t>(buf[0]) == fmt::kMemoryMagic &&
         static_cast<std::uint8_t>(buf[1]) == fmt::kMemoryVersion;
}

// An item header at p: its length and the bytes the length took.
struct Header {
  VarintResult result;
  std::uint32_t length;
  std::size_t used;
};

Header ReadHeader(const char* p, const char* limit) {
  Header h{VarintResult::kTruncated, 0, 0};
  if (limit - p < 1) return h;
  h.result = GetVarint32(p + 1, limit, &h.length, &h.used);
  return h;
}

}  // namespace

BlocReader::BlocReader(std::string_view bloc) : bloc_(bloc) {
  has_header_ = HasMemoryHeader(bloc);
  pos_ = has_header_ ? fmt::kMemoryHeaderSize : bloc.size();
}

Measure BlocReader::Next() {
  Measure m;
  if (!has_header_) {
    m.failed = true;  // the reader's header check failed: nothing measures
    return m;
  }
  const char* p = bloc_.data() + pos_;
  const char* limit = bloc_.data() + bloc_.size();
  if (p == limit) {
    // The bloc's bytes are used up: the end-marker item behind them.
    m.length = static_cast<int>(fmt::kEndMarkerTextSize);
    m.code = fmt::kMark;
    m.end_marker = true;
    return m;
  }
  std::uint32_t length = 0;
  std::size_t used = 0;
  if (GetVarint32(p + 1, limit, &length, &used) == VarintResult::kOk &&
      length <= static_cast<std::size_t>(limit - p) - 1 - used) {
    m.length = static_cast<int>(length);
    m.code = static_cast<std::uint8_t>(*p);
    m.in_bloc = true;
    next_.code = m.code;
    next_.payload = std::string_view(p + 1 + used, length);
    next_.shortest = used == 1 ? length < 0x80 : used == VarintLength(length);
    next_size_ = 1 + used + length;
    return m;
  }
  return Straddling(p, limit);
}

// The item reaches past the bloc: it is measured over the bloc's last bytes
// and the tail, as the walk's reader would.
Measure BlocReader::Straddling(const char* p, const char* limit) const {
  Measure m;
  char joined[1 + fmt::kMaxVarintBytes + kTailSize];
  const std::size_t rest = static_cast<std::size_t>(limit - p);
  const std::size_t head = rest < 1 + fmt::kMaxVarintBytes ? rest : 1 + fmt::kMaxVarintBytes;
  std::memcpy(joined, p, head);
  for (std::size_t i = 0; i < kTailSize; ++i) joined[head + i] = TailByte(i);
  const Header t = ReadHeader(joined, joined + head + kTailSize);
  if (t.result != VarintResult::kOk || t.length > rest + kTailSize - 1 - t.used) {
    m.failed = true;
    return m;
  }
  m.length = static_cast<int>(t.length);
  m.code = static_cast<std::uint8_t>(joined[0]);
  return m;
}

ItemView BlocReader::Take() {
  if (!next_.shortest) shortest_ = false;
  pos_ += next_size_;
  return next_;
}

TransactionReader::TransactionReader(std::string_view block) : block_(block) {
  readable_ = HasMemoryHeader(block);
  pos_ = readable_ ? fmt::kMemoryHeaderSize : block.size();
}

TransactionReader::Next TransactionReader::NextBloc(std::string_view* bloc,
                                                    bool* writers_form) {
  if (!readable_ || pos_ >= block_.size()) return Next::kNoBloc;
  const char* p = block_.data() + pos_;
  const char* limit = block_.data() + block_.size();
  const Header h = ReadHeader(p, limit);
  if (h.result != VarintResult::kOk ||
      h.length > static_cast<std::size_t>(limit - p) - 1 - h.used) {
    readable_ = false;  // the reader has failed for good
    return Next::kNoBloc;
  }
  const std::size_t start = pos_;
  pos_ += 1 + h.used + h.length;
  // A bloc of length 0 is consumed whole, and ends the transaction.
  if (h.length == 0) return Next::kNoBloc;
  *bloc = std::string_view(p + 1 + h.used, h.length);
  *writers_form = static_cast<std::uint8_t>(block_[start]) == fmt::kChar &&
                  h.used == VarintLength(h.length);
  if (h.length == fmt::kEndMarkerTextSize &&
      std::memcmp(bloc->data(), fmt::kEndMarkerText, fmt::kEndMarkerTextSize) == 0)
    return Next::kEndMarker;
  return Next::kBloc;
}

bool TransactionReader::BlocsFollow() const {
  if (!readable_ || pos_ >= block_.size()) return false;
  const char* p = block_.data() + pos_;
  const char* limit = block_.data() + block_.size();
  const Header h = ReadHeader(p, limit);
  return h.result == VarintResult::kOk &&
         h.length <= static_cast<std::size_t>(limit - p) - 1 - h.used;
}

}  // namespace vek
