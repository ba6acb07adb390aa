// The record header block (block 1) as the writers lay it out:
//
//   vendor (17) tool (6) version (1) date-length (2 lowercase hex digits)
//   date (date-length bytes) frame (52: '/', 50 blanks, '/')
//
// A header whose version is '1' has no date-length and no date. Any other
// first block is not a standard header: the text form carries its bytes.
#ifndef VEK_RECORD_HEADERFORM_H_
#define VEK_RECORD_HEADERFORM_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vek {

struct HeaderFields {
  std::string vendor;
  std::string tool;
  char version = '2';
  std::string date;  // empty for version '1'
};

// The fields the system writes; the date is left empty.
HeaderFields DefaultHeaderFields();
// The current local time as the header's date text.
std::string DateNow();

constexpr std::size_t kVendorWidth = 17;
constexpr std::size_t kToolWidth = 6;
std::size_t VendorWidth();
std::size_t ToolWidth();
// The frame that closes every header the writers give.
std::string_view HeaderFrame();
constexpr std::size_t kMaxDateLength = 0xFF;
// The readers take at most this many characters of the date.
constexpr std::size_t kMaxDateShown = 19;

// The header block of the fields. Requires vendor and tool of their widths,
// and a date of at most kMaxDateLength bytes (empty for version '1').
std::string ComposeHeader(const HeaderFields& fields);

// The fields of a block that ComposeHeader gives back byte for byte (the
// version a digit); false for any other block.
bool ParseStandardHeader(std::string_view block, HeaderFields* fields);

// A record's header as the readers take it from any first block, whatever
// its layout: each field at its place, cut where the block ends and read up
// to its first NUL. Nothing of it is checked; the raw block is kept.
struct RecordHeader {
  std::string raw;  // the whole header block, as read
  std::string vendor, tool;
  // The version byte, or -1 when the block ends before it; its value as a
  // digit, or 0 when it is not one.
  int version_byte = -1;
  int version = 0;
  // The date (for any version but 1): as many characters as the up to two
  // hex digits of the date-length say (0 without a leading digit), at most
  // kMaxDateShown.
  std::string date;

  // True for the versions these tools know ('1' and '2').
  bool KnownVersion() const { return version_byte == '1' || version_byte == '2'; }
};

// Cuts any first block into its fields. Pure: it prints nothing and keeps
// no state.
RecordHeader ParseRecordHeader(std::string_view block);

}  // namespace vek

#endif  // VEK_RECORD_HEADERFORM_H_
