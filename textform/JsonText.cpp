/*
 * Writes record texts as JSON strings, falling back to hexadecimal when the bytes are not valid
 * UTF-8. AppendJsonText asks IsUtf8 first, because AppendJsonString does not validate its input
 * and only looks for bytes to escape. That search uses a table built at compile time and copies
 * each unescaped stretch in one append.
 */
#include "textform/JsonText.h"

#include "platform/VEKUnicodeString.h"
#include "xml/HexText.h"

namespace vek::textform {
namespace {

// What a byte needs in a JSON string: 0 stands as it is, 1 is escaped, 2
// starts a multi-byte sequence (to be checked, and escaped when it is a C1
// control).
struct ByteClassTable {
  unsigned char of[256];
  constexpr ByteClassTable() : of() {
    for (int c = 0; c < 0x20; ++c) of[c] = 1;
    of[static_cast<unsigned char>('"')] = 1;
    of[static_cast<unsigned char>('\\')] = 1;
    of[0x7F] = 1;
    for (int c = 0x80; c < 0x100; ++c) of[c] = 2;
  }
};
constexpr ByteClassTable kByteClass;

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string* out, unsigned c) {
  switch (c) {
    case '"': out->append("\\\""); return;
    case '\\': out->append("\\\\"); return;
    case '\b': out->append("\\b"); return;
    case '\f': out->append("\\f"); return;
    case '\n': out->append("\\n"); return;
    case '\r': out->append("\\r"); return;
    case '\t': out->append("\\t"); return;
    default: {
      const char u[6] = {'\\', 'u', '0', '0', kHexDigits[(c >> 4) & 0xF], kHexDigits[c & 0xF]};
      out->append(u, sizeof u);
    }
  }
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const limit = p + bytes.size();
  while (p < limit) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    // Returning here also keeps the loop from standing still, since p would not advance by 0.
    if (n == 0) return false;
    p += n;
  }
  return true;
}

void AppendJsonString(std::string* out, std::string_view utf8) {
  out->push_back('"');
  const auto* const s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < n;) {
    const unsigned cls = kByteClass.of[s[i]];
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls == 2) {
      // U+0080 to U+009F are C2 80 ... C2 9F.
      if (s[i] != 0xC2 || i + 1 >= n || s[i + 1] > 0x9F) {
        // Not a C1 control, so the byte stays in the pending stretch; the continuation bytes after
        // it are class 2 as well and pass through here one at a time.
        ++i;
        continue;
      }
      out->append(utf8.data() + plain, i - plain);
      AppendEscape(out, s[i + 1]);
      i += 2;
      plain = i;
      continue;
    }
    out->append(utf8.data() + plain, i - plain);
    AppendEscape(out, s[i]);
    plain = ++i;
  }
  out->append(utf8.data() + plain, n - plain);
  out->push_back('"');
}

void AppendJsonKey(std::string* out, std::string_view name) {
  out->push_back('"');
  out->append(name);
  out->append("\":");
}

void AppendJsonText(std::string* out, std::string_view name, std::string_view bytes) {
  out->push_back('"');
  out->append(name);
  if (IsUtf8(bytes)) {
    out->append("\":");
    AppendJsonString(out, bytes);
    return;
  }
  // The suffix finishes the name opened above: path becomes path_hex.
  out->append("_hex\":\"");
  AppendHex(out, bytes);
  out->push_back('"');
}


}  // namespace vek::textform
