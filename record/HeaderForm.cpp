#include "record/HeaderForm.h"

#include <cstdio>

#include "platform/VEKTime.h"
#include "record/VEKRecordIdentity.h"
#include "xml/HexText.h"

namespace vek {

namespace {

const VEKRecordIdentity& Identity() { return *VEKRecordIdentity::Instance(); }

std::string_view Frame() { return Identity().GetFrame().view(); }

// Upper case is not what the writers print.
int LowerHexDigit(char c) {
  return c >= 'A' && c <= 'F' ? -1 : HexDigitValue(c);
}

}  // namespace

HeaderFields DefaultHeaderFields() {
  HeaderFields f;
  f.vendor = Identity().GetVendor().str();
  f.tool = Identity().GetTool().str();
  f.version = Identity().GetVersion().str().at(0);
  return f;
}

std::string DateNow() {
  return VEKTime().ConvertToString(VEKUnicodeString("%d/%m/%Y %H:%M:%S"), 0)
      .bytes();
}

std::size_t VendorWidth() { return Identity().GetVendor().view().size(); }
std::size_t ToolWidth() { return Identity().GetTool().view().size(); }

std::string ComposeHeader(const HeaderFields& fields) {
  std::string out = fields.vendor + fields.tool;
  out.push_back(fields.version);
  if (fields.version != '1') {
    char len[3];
    std::snprintf(len, sizeof len, "%02x",
                  static_cast<unsigned>(fields.date.size() & 0xFF));
    out += len;
    out += fields.date;
  }
  out += Frame();
  return out;
}

bool ParseStandardHeader(std::string_view block, HeaderFields* fields) {
  const std::size_t vw = VendorWidth(), tw = ToolWidth();
  const std::string_view frame = Frame();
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
  if (rest != frame) return false;
  *fields = std::move(f);
  return true;
}

}  // namespace vek
