#include "xml/XmlText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The five characters XML reserves, each with its entity reference. The
// ampersand comes first so that the references inserted after it are not
// escaped again.
struct Entity {
  const char* character;
  const char* reference;
};
constexpr Entity kEntities[] = {
    {"&", "&amp;"},   {"<", "&lt;"},    {">", "&gt;"},
    {"\"", "&quot;"}, {"'", "&apos;"},
};

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool IsForbiddenControl(unsigned char c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// U+FFFE and U+FFFF, the two non-characters XML 1.0 leaves out of Char.
bool IsForbiddenSequence(const unsigned char* p, std::size_t n) {
  return n == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

// ASCII that an attribute value carries as it is: printable, and not one
// of the five special characters.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
    for (unsigned char c : {'&', '<', '>', '"', '\''}) plain[c] = false;
  }
};
constexpr PlainTable kPlain;

inline bool IsPlain(unsigned char c) { return kPlain.plain[c]; }

// The first byte at or after p that does not stand as it is.
inline const unsigned char* SkipPlain(const unsigned char* p, const unsigned char* limit) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a byte below 0x20 or from 0x80 on (both below
  // 0x20 as signed bytes), or one of the five special characters.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                gt = _mm_set1_epi8('>'), quot = _mm_set1_epi8('"'),
                apos = _mm_set1_epi8('\'');
  while (limit - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stop = _mm_cmplt_epi8(v, space);
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, amp));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, lt));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, gt));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, quot));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, apos));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < limit && IsPlain(*p)) ++p;
  return p;
}

}  // namespace

void EscapeXmlText(VEKUnicodeString& text) {
  for (const Entity& e : kEntities)
    text.ReplaceAll(VEKUnicodeString(e.character), VEKUnicodeString(e.reference));
}

namespace vek {

namespace {

template <typename Out>
void AppendAttributeTextTo(Out* out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    // A run of characters that stand as they are goes out in one piece.
    const auto* run = p;
    p = SkipPlain(p, limit);
    if (p > run) out->append(reinterpret_cast<const char*>(run), p - run);
    if (p == limit) break;

    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        case '\'': out->append("&apos;"); break;
        case '\t': out->append("&#9;"); break;
        case '\n': out->append("&#10;"); break;
        case '\r': out->append("&#13;"); break;
        default: out->append(kReplacement); break;  // a forbidden control
      }
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    if (n == 0) {
      // Not part of a valid sequence: the byte is its Latin-1 character.
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
      ++p;
    } else if (IsForbiddenSequence(p, n)) {
      out->append(kReplacement);
      p += n;
    } else {
      out->append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
}

}  // namespace

void AppendAttributeText(std::string* out, std::string_view bytes) {
  AppendAttributeTextTo(out, bytes);
}
void AppendAttributeText(TextBuffer* out, std::string_view bytes) {
  AppendAttributeTextTo(out, bytes);
}

std::string XmlAttributeText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  AppendAttributeText(&out, bytes);
  return out;
}

bool IsPlainText(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    if (*p < 0x80) {
      if (IsForbiddenControl(*p)) return false;
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    if (n == 0 || IsForbiddenSequence(p, n)) return false;
    p += n;
  }
  return true;
}

bool IsPrintableText(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20) return false;
  return IsPlainText(bytes);
}

bool HasXmlForbiddenChar(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    if (*p < 0x80) {
      if (IsForbiddenControl(*p)) return true;
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    if (IsForbiddenSequence(p, n)) return true;
    p += n > 0 ? n : 1;
  }
  return false;
}

std::string DisplayText(std::string_view bytes) {
  if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    bytes = bytes.substr(0, nul);
  std::string utf8;
  AppendAsUtf8(&utf8, bytes);
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* limit = p + utf8.size();
  while (p < limit) {
    std::size_t n = Utf8SequenceLength(p, limit);
    if (n == 0) n = 1;  // cannot happen: AppendAsUtf8 gives valid UTF-8
    if ((n == 1 && IsForbiddenControl(*p)) || IsForbiddenSequence(p, n))
      out += kReplacement;
    else
      out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  return out;
}

}  // namespace vek
