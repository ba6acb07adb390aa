#include "platform/VEKTerminalText.h"

#include "platform/VEKUnicodeString.h"

namespace vek {
namespace {

void AppendEscaped(TextBuffer* out, unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  const char escaped[4] = {'\\', 'x', kDigits[c >> 4], kDigits[c & 0x0F]};
  out->append(escaped, sizeof escaped);
}

// U+0080 to U+009F: 0xC2 and a byte below 0xA0. In UTF-8 a 0xC2 always
// starts a sequence, so the pair is never a part of another character.
template <typename Out>
void AppendTerminalXmlTo(Out* out, std::string_view xml) {
  std::size_t plain = 0;
  for (std::size_t at = xml.find('\xC2'); at != std::string_view::npos;
       at = xml.find('\xC2', at + 1)) {
    if (at + 1 >= xml.size()) break;
    const auto next = static_cast<unsigned char>(xml[at + 1]);
    if (next < 0x80 || next >= 0xA0) continue;
    out->append(xml.data() + plain, at - plain);
    // The code point is the second byte's value: 128 to 159.
    const char reference[6] = {'&', '#', static_cast<char>('0' + next / 100),
                               static_cast<char>('0' + next / 10 % 10),
                               static_cast<char>('0' + next % 10), ';'};
    out->append(reference, sizeof reference);
    plain = at + 2;
    ++at;
  }
  out->append(xml.data() + plain, xml.size() - plain);
}

}  // namespace

void AppendTerminalXml(TextBuffer* out, std::string_view xml) { AppendTerminalXmlTo(out, xml); }
void AppendTerminalXml(std::string* out, std::string_view xml) { AppendTerminalXmlTo(out, xml); }

void AppendTerminalText(TextBuffer* out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (c == '\\') {
        out->append("\\\\", 2);
      } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
        AppendEscaped(out, c);
      } else {
        out->push_back(static_cast<char>(c));
      }
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    if (n == 0) {
      AppendEscaped(out, c);  // not part of valid UTF-8
      ++p;
    } else if (n == 2 && c == 0xC2 && p[1] < 0xA0) {
      // U+0080 to U+009F, the C1 controls.
      AppendEscaped(out, p[0]);
      AppendEscaped(out, p[1]);
      p += 2;
    } else {
      out->append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
}

}  // namespace vek
