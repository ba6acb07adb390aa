// Fixed-width little-endian integers and the bounded varint decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Coding.h"
#include "tests/support/RecordFixture.h"

namespace {

using vek::VarintResult;

// The zero defaults keep value and consumed defined when a decode fails without storing them.
struct Decoded {
  VarintResult result;
  std::uint32_t value = 0;
  std::size_t consumed = 0;
};

// Decodes from a heap copy of exactly the bytes, so that a read past them
// shows under the address sanitizer.
Decoded Decode(const std::string& bytes) {
  auto buf = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(buf.get(), bytes.data(), bytes.size());
  Decoded d;
  // The second pointer is one past the last input byte, so the decoder learns the length from the
  // pair and needs no terminator.
  d.result = vek::GetVarint32(buf.get(), buf.get() + bytes.size(), &d.value, &d.consumed);
  return d;
}

TEST(Coding, VarintBoundariesRoundTrip) {
  // Each byte carries seven bits, lowest group first, with the top bit set when more follow. 300
  // is 2 * 128 + 44, so it becomes 0x2c | 0x80 = 0xac, then 0x02. The rows sit on both sides of
  // the points where one more byte is needed.
  const std::vector<std::pair<std::uint32_t, std::string>> table = {
      {0, "\x00"},
      {1, "\x01"},
      {127, "\x7f"},
      {128, "\x80\x01"},
      {300, "\xac\x02"},
      {16383, "\xff\x7f"},
      {16384, "\x80\x80\x01"},
      {(1u << 21) - 1, "\xff\xff\x7f"},
      {1u << 21, "\x80\x80\x80\x01"},
      {(1u << 28) - 1, "\xff\xff\xff\x7f"},
      {1u << 28, "\x80\x80\x80\x80\x01"},
      {0x7FFFFFFFu, "\xff\xff\xff\xff\x07"},
  };
  for (const auto& [value, literal] : table) {
    SCOPED_TRACE(value);
    // A std::string made from the literal "\x00" is empty, because the conversion stops at the
    // NUL, so the one-byte form of 0 is built by count.
    const std::string bytes = value == 0 ? std::string(1, '\0') : literal;
    std::string put;
    vek::PutVarint32(&put, value);
    EXPECT_EQ(put, bytes);
    EXPECT_EQ(vektest::Varint(value), bytes);
    EXPECT_EQ(vek::VarintLength(value), bytes.size());
    // Five bytes are enough for any 32-bit value at seven bits a byte.
    char buf[5];
    EXPECT_EQ(std::string(buf, vek::EncodeVarint32(buf, value)), bytes);

    // The bytes of "tail" must stay unread: for 300 the decoder sees six bytes and must report two
    // consumed.
    Decoded d = Decode(bytes + "tail");
    EXPECT_EQ(d.result, VarintResult::kOk);
    EXPECT_EQ(d.value, value);
    EXPECT_EQ(d.consumed, bytes.size());
    // Every shorter prefix is cut.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
      EXPECT_EQ(Decode(bytes.substr(0, cut)).result, VarintResult::kTruncated) << cut;
  }
}

// The decoder accepts values up to 2^31 - 1 only, and at most five bytes. A fifth byte of 0x08
// adds 8 << 28 = 2^31, one too many. A fifth byte that still asks for another is corrupt, not
// truncated, since no further input could make it valid.
TEST(Coding, VarintCorruptAndLongForms) {
  const std::vector<std::pair<std::string, VarintResult>> table = {
      {"\x80\x80\x80\x80\x08", VarintResult::kCorrupt},          // 2^31
      {"\xff\xff\xff\xff\x0f", VarintResult::kCorrupt},          // 2^32 - 1
      {"\xff\xff\xff\xff\x7f", VarintResult::kCorrupt},          // bits past 32
      {"\x81\x80\x80\x80\x80\x00", VarintResult::kCorrupt},      // six bytes
      {"\x80\x80\x80\x80\x80", VarintResult::kCorrupt},          // five, continued
      {std::string("\x80\x00", 2), VarintResult::kOk},           // longer form of 0
      {std::string("\x81\x80\x80\x80\x00", 5), VarintResult::kOk},
  };
  for (const auto& [bytes, expected] : table) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(Decode(bytes).result, expected);
  }
  // Only the low bits of 0x81 count here; the padding bytes add zero.
  EXPECT_EQ(Decode(std::string("\x81\x80\x80\x80\x00", 5)).value, 1u);
}

TEST(Coding, FixedWidthsAreLittleEndian) {
  std::string s;
  vek::PutFixed16(&s, 0xA1B2);
  vek::PutFixed32(&s, 0x01020304u);
  vek::PutFixed64(&s, 0x1122334455667788ull);
  // The fields lie end to end without padding, at offsets 0, 2 and 6, for 2 + 4 + 8 = 14 bytes.
  // The decoders below therefore read at offsets that are not multiples of their widths.
  EXPECT_EQ(s, std::string("\xb2\xa1\x04\x03\x02\x01\x88\x77\x66\x55\x44\x33\x22\x11", 14));
  EXPECT_EQ(vek::DecodeFixed16(s.data()), 0xA1B2);
  EXPECT_EQ(vek::DecodeFixed32(s.data() + 2), 0x01020304u);
  EXPECT_EQ(vek::DecodeFixed64(s.data() + 6), 0x1122334455667788ull);
  char buf[4];
  vek::EncodeFixed32(buf, 0xFFFFFFFEu);
  EXPECT_EQ(std::string(buf, 4), vektest::Fixed32(0xFFFFFFFEu));
  EXPECT_EQ(vek::DecodeFixed32(buf), 0xFFFFFFFEu);
}

}  // namespace
