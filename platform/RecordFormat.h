// The byte layout of record files, in one place. docs/record-format.md draws
// the grammar; every size, magic byte and type code that the reader and the
// writer use is spelled here and nowhere else.
#ifndef VEK_PLATFORM_RECORDFORMAT_H_
#define VEK_PLATFORM_RECORDFORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek::format {

// item := type:u8 length:varint payload[length]
// The length is unsigned LEB128, shortest form when written, 1..5 bytes and
// at most 2^31 - 1 when read.
constexpr std::size_t kMaxVarintBytes = 5;
constexpr std::uint32_t kMaxItemLength = 0x7FFFFFFFu;

// memory := 'M' 0x01 item*
constexpr std::uint8_t kMemoryMagic = 0x4D;  // 'M'
constexpr std::uint8_t kMemoryVersion = 0x01;
constexpr std::size_t kMemoryHeaderSize = 2;

// file := "VEKMSH" 0x01 'L' (item crc32:u32le)*
constexpr char kFileMagic[8] = {'V', 'E', 'K', 'M', 'S', 'H', 0x01, 'L'};
constexpr std::size_t kFileHeaderSize = 8;
constexpr std::size_t kCrcSize = 4;
constexpr char kByteOrderCode = 'L';  // reported by GetMarshalFile as the code
constexpr int kFormatVersion = 1;     // reported by GetMarshalFile as the value

// Type codes of items.
enum TypeCode : std::uint8_t {
  kChar = 1,
  kShort = 2,
  kInt = 3,
  kLong = 4,
  kUnsigned = 5,
  kFloat = 6,
  kDouble = 7,
  kUChar = 8,
  kUShort = 9,
  kULong = 10,
  kMark = 0x36,
};

// Every file item (block) is written with this code.
constexpr std::uint8_t kBlockType = kChar;

// The end-marker item the engine places behind every interaction:
// 36 08 "FINQWZ  ".
constexpr char kEndMarkerWord[] = "FINQWZ";
constexpr char kEndMarkerText[] = "FINQWZ  ";  // 8 bytes, no NUL
constexpr std::size_t kEndMarkerTextSize = 8;
constexpr unsigned char kEndMarkerItem[10] = {0x36, 0x08, 'F', 'I', 'N', 'Q',
                                              'W',  'Z',  ' ', ' '};

// True for a block that begins with the memory header (a transaction).
inline bool StartsWithMemoryHeader(std::string_view block) {
  return block.size() >= kMemoryHeaderSize &&
         static_cast<std::uint8_t>(block[0]) == kMemoryMagic &&
         static_cast<std::uint8_t>(block[1]) == kMemoryVersion;
}

// True for the blocks that end a record: any block of exactly 8 bytes, and
// any block whose text up to its first NUL is the end-marker word.
inline bool IsEndMarker(std::string_view block) {
  if (block.size() == kEndMarkerTextSize) return true;
  constexpr std::size_t word = sizeof kEndMarkerWord - 1;
  return block.size() >= word && block.compare(0, word, kEndMarkerWord) == 0 &&
         (block.size() == word || block[word] == '\0');
}

// The ident prefix of an end-of-transaction bloc.
constexpr char kEndOfTransactionPrefix[] = "CEOB";
constexpr std::size_t kEndOfTransactionPrefixSize = 4;

}  // namespace vek::format

#endif  // VEK_PLATFORM_RECORDFORMAT_H_
