// The byte layout of record files, in one place. docs/record-format.md draws
// the grammar; every size, magic byte and type code that the reader and the
// writer use is spelled here and nowhere else.
#ifndef VEK_PLATFORM_RECORDFORMAT_H_
#define VEK_PLATFORM_RECORDFORMAT_H_

#include <cstddef>
#include <cstdint>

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

// The ident prefix of an end-of-transaction bloc.
constexpr char kEndOfTransactionPrefix[] = "CEOB";
constexpr std::size_t kEndOfTransactionPrefixSize = 4;

}  // namespace vek::format

#endif  // VEK_PLATFORM_RECORDFORMAT_H_
