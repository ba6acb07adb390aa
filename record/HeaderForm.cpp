/*
 * Writes and reads the record header: vendor and tool at fixed widths, a version byte, a date
 * behind a two-digit hex length unless the version is '1', then the frame. ParseStandardHeader
 * accepts just the form ComposeHeader writes, so an accepted block composes again to the same
 * bytes. ParseRecordHeader refuses nothing and takes what fields it finds.
 */
#include "record/HeaderForm.h"

#include <cstdio>

#include "platform/VEKTime.h"
#include "platform/VEKUnicodeString.h"
#include "xml/HexText.h"

namespace vek {

namespace {

constexpr char kDefaultVendor[] = "QUILVERANTHOMIXEL";
constexpr char kDefaultTool[] = "RECORD";
constexpr char kDefaultVersion = '2';
// '/', 50 blanks, '/'.
constexpr char kFrame[] = "/                                                  /";
// sizeof counts the closing NUL, hence the - 1. The parsers cut by width, so a default of another
// length would shift every field after it.
static_assert(sizeof kDefaultVendor - 1 == kVendorWidth);
static_assert(sizeof kDefaultTool - 1 == kToolWidth);
static_assert(sizeof kFrame - 1 == 52);

// Upper case is not what the writers print.
int LowerHexDigit(char c) {
  return c >= 'A' && c <= 'F' ? -1 : HexDigitValue(c);
}

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

HeaderFields DefaultHeaderFields() {
  HeaderFields f;
  f.vendor = kDefaultVendor;
  f.tool = kDefaultTool;
  f.version = kDefaultVersion;
  return f;
}

std::string DateNow() {
  return VEKTime().ConvertToString(VEKUnicodeString("%d/%m/%Y %H:%M:%S"), 0)
      .bytes();
}

std::size_t VendorWidth() { return kVendorWidth; }
std::size_t ToolWidth() { return kToolWidth; }
std::string_view HeaderFrame() { return kFrame; }

std::string ComposeHeader(const HeaderFields& fields) {
  // Nothing is padded or cut here: vendor and tool must come at their full widths, or the block
  // does not parse back.
  std::string out = fields.vendor + fields.tool;
  out.push_back(fields.version);
  if (fields.version != '1') {
    char len[3];
    // Two hex digits can state at most 255 bytes, so the date must not be longer. A date like
    // DateNow's has 19 characters and gives "13".
    std::snprintf(len, sizeof len, "%02x",
                  static_cast<unsigned>(fields.date.size() & 0xFF));
    out += len;
    out += fields.date;
  }
  out += HeaderFrame();
  return out;
}

bool ParseStandardHeader(std::string_view block, HeaderFields* fields) {
  const std::size_t vw = VendorWidth(), tw = ToolWidth();
  const std::string_view frame = HeaderFrame();
  // This is the length of a version 1 header, the shortest form; the date's bytes are checked as
  // they are taken.
  if (block.size() < vw + tw + 1 + frame.size()) return false;
  HeaderFields f;
  f.vendor = block.substr(0, vw);
  f.tool = block.substr(vw, tw);
  f.version = block[vw + tw];
  if (f.version < '0' || f.version > '9') return false;
  std::string_view rest = block.substr(vw + tw + 1);
  if (f.version != '1') {
    if (rest.size() < 2) return false;
    const int hi = LowerHexDigit(rest[0]), lo = LowerHexDigit(rest[1]);
    if (hi < 0 || lo < 0) return false;
    const std::size_t d = static_cast<std::size_t>(hi * 16 + lo);
    rest.remove_prefix(2);
    if (rest.size() < d) return false;
    f.date = rest.substr(0, d);
    rest.remove_prefix(d);
  }
  // Equality also refuses a block with bytes after the frame. *fields is written only after this
  // last test, so a refusal leaves it as it was.
  if (rest != frame) return false;
  *fields = std::move(f);
  return true;
}

RecordHeader ParseRecordHeader(std::string_view block) {
  RecordHeader h;
  h.raw.assign(block);
  std::string_view rest = block;
  auto take = [&rest](std::size_t n) {
    const std::string_view field = rest.substr(0, n < rest.size() ? n : rest.size());
    // The full width is dropped even when the text ends early at a NUL, which keeps the next field
    // in place.
    rest.remove_prefix(field.size());
    return std::string(UpToNul(field));
  };
  h.vendor = take(kVendorWidth);
  h.tool = take(kToolWidth);
  if (!rest.empty()) {
    h.version_byte = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(1);
  }
  // A version byte that is no digit gives 0, and the block is then read as a form with a date.
  h.version = h.version_byte >= '0' && h.version_byte <= '9' ? h.version_byte - '0' : 0;
  if (h.version != 1) {
    std::size_t d = 0;
    for (std::size_t k = 0; k < 2 && k < rest.size(); ++k) {
      const int v = HexDigitValue(static_cast<unsigned char>(rest[k]));
      // An unreadable digit ends the number: "1x" gives 1, while "13" gives 1 * 16 + 3 = 19. Both
      // characters are skipped below in either case.
      if (v < 0) break;
      d = d * 16 + static_cast<std::size_t>(v);
    }
    rest.remove_prefix(rest.size() < 2 ? rest.size() : 2);
    h.date = take(d < kMaxDateShown ? d : kMaxDateShown);
  }
  return h;
}

}  // namespace vek
