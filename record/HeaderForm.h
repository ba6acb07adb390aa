// The record header block (block 1) as the writers lay it out:
//
//   vendor (17) tool (6) version (1) date-length (2 lowercase hex digits)
//   date (date-length bytes) frame (52: '/', 50 blanks, '/')
//
// A header whose version is '1' has no date-length and no date. Any other
// first block is not a standard header: the text form carries its bytes.
#ifndef VEK_RECORD_HEADERFORM_H_
#define VEK_RECORD_HEADERFORM_H_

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

std::size_t VendorWidth();
std::size_t ToolWidth();
constexpr std::size_t kMaxDateLength = 0xFF;

// The header block of the fields. Requires vendor and tool of their widths,
// and a date of at most kMaxDateLength bytes (empty for version '1').
std::string ComposeHeader(const HeaderFields& fields);

// The fields of a block that ComposeHeader gives back byte for byte (the
// version a digit); false for any other block.
bool ParseStandardHeader(std::string_view block, HeaderFields* fields);

}  // namespace vek

#endif  // VEK_RECORD_HEADERFORM_H_
