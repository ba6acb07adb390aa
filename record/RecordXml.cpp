#include "record/RecordXml.h"

#include <cmath>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Coding.h"
#include "platform/IntegerText.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "xml/HexText.h"
#include "xml/XmlText.h"

namespace vek {
namespace {

namespace fmt = vek::format;

// --- exact: the pieces of a line ------------------------------------------

// A line of the exact form laid out in a buffer of its own and appended to
// the text in large pieces: the fixed parts of a line are a few bytes each,
// and a string append apiece would cost more than the bytes.
class Line {
 public:
  explicit Line(std::string* out) : out_(out) {}
  ~Line() { Flush(); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // Inline, so that the fixed pieces, whose sizes are known, are copied
  // without a call.
  [[gnu::always_inline]] void Put(std::string_view s) {
    if (s.size() <= sizeof buf_ - n_) [[likely]] {
      Copy(buf_ + n_, s.data(), s.size());
      n_ += s.size();
    } else {
      PutLong(s);
    }
  }
  [[gnu::always_inline]] void Put(char c) {
    if (n_ == sizeof buf_) [[unlikely]]
      Flush();
    buf_[n_++] = c;
  }
  void PutDecimal(std::int64_t v) {
    Reserve(kIntegerTextSize);
    n_ = static_cast<std::size_t>(WriteInteger(buf_ + n_, v) - buf_);
  }
  // The decimal text of a number value (WriteExactNumber).
  void PutNumber(const ItemValue& v) {
    Reserve(kExactNumberSize);
    n_ = static_cast<std::size_t>(WriteExactNumber(buf_ + n_, v) - buf_);
  }
  // The text itself, for a writer that appends to it: what the line holds
  // goes first.
  std::string* Text() {
    Flush();
    return out_;
  }

 private:
  // memcpy, with the small sizes of most texts copied inline: two loads
  // and two stores that overlap in the middle.
  [[gnu::always_inline]] static void Copy(char* d, const char* s, std::size_t n) {
    if (n > 32) {
      std::memcpy(d, s, n);
    } else if (n >= 16) {
      Move<16>(d, s);
      Move<16>(d + n - 16, s + n - 16);
    } else if (n >= 8) {
      Move<8>(d, s);
      Move<8>(d + n - 8, s + n - 8);
    } else if (n >= 4) {
      Move<4>(d, s);
      Move<4>(d + n - 4, s + n - 4);
    } else if (n != 0) {
      d[0] = s[0];
      d[n / 2] = s[n / 2];
      d[n - 1] = s[n - 1];
    }
  }
  template <std::size_t N>
  [[gnu::always_inline]] static void Move(char* d, const char* s) {
    char t[N];
    std::memcpy(t, s, N);
    std::memcpy(d, t, N);
  }
  void Reserve(std::size_t n) {
    if (n > sizeof buf_ - n_) Flush();
  }
  void Flush() {
    if (n_ != 0) out_->append(buf_, n_);
    n_ = 0;
  }
  [[gnu::noinline]] void PutLong(std::string_view s) {
    Flush();
    if (s.size() > sizeof buf_) {
      out_->append(s);
      return;
    }
    std::memcpy(buf_, s.data(), s.size());
    n_ = s.size();
  }

  std::string* out_;
  std::size_t n_ = 0;
  char buf_[2048];
};

// What the bytes of a text hold, as far as its form in an attribute goes:
// an OR of the classes of its bytes.
enum TextClass : unsigned char {
  kReference = 1,  // & < > " ' : written as an entity reference
  kBlank = 2,      // tab, line feed, carriage return: a character reference
  kControl = 4,    // any other byte below 0x20, NUL included: forbidden
  kHigh = 8,       // from 0x80 on: UTF-8 or not, to be seen
};
struct TextClassTable {
  unsigned char of[256];
  constexpr TextClassTable() : of() {
    for (int c = 0; c < 0x20; ++c) of[c] = kControl;
    of[static_cast<unsigned char>('\t')] = kBlank;
    of[static_cast<unsigned char>('\n')] = kBlank;
    of[static_cast<unsigned char>('\r')] = kBlank;
    for (unsigned char c : {'&', '<', '>', '"', '\''}) of[c] = kReference;
    for (int c = 0x80; c < 0x100; ++c) of[c] = kHigh;
  }
};
constexpr TextClassTable kTextClass;

#if defined(__SSE2__)
// The bytes of v that are not of class 0, as a bit mask: a byte below 0x20
// or from 0x80 on (both below 0x20 as signed bytes), or one of the five
// special characters.
inline int OtherBytes(__m128i v) {
  __m128i other = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
  return _mm_movemask_epi8(other);
}

// True when every byte is of class 0. Loads overlap rather than run past
// the end: the last sixteen (eight, four) bytes are taken as a whole.
bool AllOfClass0(const unsigned char* p, std::size_t n) {
  auto load8 = [](const unsigned char* q) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
  };
  if (n >= 16) {
    const unsigned char* const last = p + n - 16;
    for (; p < last; p += 16)
      if (OtherBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) != 0) return false;
    return OtherBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last))) == 0;
  }
  if (n >= 8) return ((OtherBytes(load8(p)) | OtherBytes(load8(p + n - 8))) & 0xFF) == 0;
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return ((OtherBytes(_mm_cvtsi32_si128(static_cast<int>(a))) |
             OtherBytes(_mm_cvtsi32_si128(static_cast<int>(b)))) & 0xF) == 0;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (kTextClass.of[p[i]] != 0) return false;
  return true;
}
#endif

unsigned ClassOf(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__SSE2__)
  if (AllOfClass0(p, bytes.size())) return 0;
#endif
  unsigned m = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) m |= kTextClass.of[p[i]];
  return m;
}

// The bytes as an attribute value, escaped; m is their ClassOf. Printable
// ASCII without the five special characters stands as it is.
void PutAttributeText(Line* line, std::string_view bytes, unsigned m) {
  if (m == 0)
    line->Put(bytes);
  else
    AppendAttributeText(line->Text(), bytes);
}

void PutHex(Line* line, std::string_view bytes) { AppendHex(line->Text(), bytes); }

// ` Value="HEX" Format="BIN"`
void AppendBin(Line* line, std::string_view bytes) {
  line->Put(" Value=\"");
  PutHex(line, bytes);
  line->Put("\" Format=\"BIN\"");
}

void AppendExactData(Line* line, std::string_view indent, int number,
                     std::uint8_t code, std::string_view payload) {
  line->Put(indent);
  line->Put("      <Data Num=\"");
  line->PutDecimal(number);
  line->Put("\" Type=\"");
  const DataType* type = FindDataType(code);
  if (type == nullptr) {
    line->Put(kUnknownTypeName);
    line->Put("\" Code=\"");
    line->PutDecimal(code);
    line->Put('"');
    AppendBin(line, payload);
  } else {
    line->Put(type->name);
    line->Put('"');
    const ItemValue value = ExactValue(type, payload);
    if (value.form == ItemValue::Form::kText) {
      // Printable text (IsPrintableText): no byte below 0x20 at all.
      const unsigned m = ClassOf(payload);
      if ((m & (kBlank | kControl)) == 0 && ((m & kHigh) == 0 || IsPlainText(payload))) {
        line->Put(" Value=\"");
        PutAttributeText(line, payload, m);
        line->Put('"');
      } else {
        AppendBin(line, payload);
      }
    } else if (value.HasDecimalText()) {
      line->Put(" Value=\"");
      line->PutNumber(value);
      line->Put('"');
    } else {
      AppendBin(line, payload);
    }
  }
  line->Put("/>\n");
}

// `    NAME="text"` or `    NAMEHex="..."`, without the line end.
void AppendExactTextAttribute(Line* line, std::string_view indent,
                              std::string_view name, std::string_view bytes) {
  line->Put(indent);
  line->Put("    ");
  line->Put(name);
  // Plain text (IsPlainText): no forbidden control, and valid UTF-8
  // without a forbidden character.
  const unsigned m = ClassOf(bytes);
  if ((m & kControl) == 0 && ((m & kHigh) == 0 || IsPlainText(bytes))) {
    line->Put("=\"");
    PutAttributeText(line, bytes, m);
  } else {
    line->Put("Hex=\"");
    PutHex(line, bytes);
  }
  line->Put('"');
}

}  // namespace

namespace {
template <typename Out>
void DocumentStartTo(Out* out) {
  out->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record Version=\"");
  out->append(kRecordVersion);
  out->append("\">\n");
}
}  // namespace

void AppendDocumentStart(std::string* out) { DocumentStartTo(out); }
void AppendDocumentStart(TextBuffer* out) { DocumentStartTo(out); }

// --- -Check ----------------------------------------------------------------

void AppendCheckAttribute(TextBuffer* out, std::string_view name,
                          std::string_view text, std::string_view end) {
  out->append("  ");
  out->append(name);
  out->append("=\"");
  AppendAttributeText(out, UpToNul(text));
  out->push_back('"');
  out->append(end);
}

void AppendCheckInteractionStart(TextBuffer* out, std::string_view ident,
                                 std::string_view path, const std::string* bloc) {
  out->append("  <Interaction\n    ID=\"");
  AppendAttributeText(out, UpToNul(ident));
  out->append("\"\n    Path=\"");
  AppendAttributeText(out, UpToNul(path));
  out->append("\"\n");
  if (bloc != nullptr) {
    out->append("    BLOC=\"");
    AppendAttributeText(out, *bloc);
    out->append("\"\n");
  }
}

void AppendCheckEvent(TextBuffer* out, std::string_view event) {
  out->append("    Event=\"");
  AppendAttributeText(out, UpToNul(event));
  out->append("\">\n");
}

void AppendCheckData(TextBuffer* out, int number, std::uint8_t code,
                     std::string_view payload) {
  // The line is laid out in a buffer of its own and appended whole; only a
  // text or a hexadecimal value goes straight to out.
  char line[128];
  char* p = line;
  auto put = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  put("      <Data Num=\"");
  p = WriteInteger(p, number);
  put("\" Type=\"");
  const DataType* type = FindDataType(code);
  if (type == nullptr) {
    put("???\" Value=\"???\"/>\n");
    out->append(line, static_cast<std::size_t>(p - line));
    return;
  }
  put(type->name);
  put("\" Value=\"");
  switch (type->kind) {
    case ValueKind::kText: {
      // Escaped UTF-8 text; a text holding a control character or a
      // character XML cannot carry shows all the item's bytes in hex.
      const std::string_view text = UpToNul(payload);
      bool control = false, high = false;
      for (unsigned char c : text) {
        control |= c < 0x20;
        high |= c >= 0x80;
      }
      out->append(line, static_cast<std::size_t>(p - line));
      if (!text.empty() && (control || (high && HasXmlForbiddenChar(text)))) {
        AppendHex(out, payload);
        out->append("\" Format=\"BIN\"/>\n");
      } else {
        AppendAttributeText(out, text);
        out->append("\"/>\n");
      }
      return;
    }
    case ValueKind::kBytes:
      out->append(line, static_cast<std::size_t>(p - line));
      AppendHex(out, payload);
      out->append("\" Format=\"BIN\"/>\n");
      return;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      p = WriteInteger(p, IntegerValue(*type, payload));
      break;
    case ValueKind::kFloat: {
      // A NaN, whatever its sign and payload, shows as 0.
      const double v = RealValue(*type, payload);
      if (std::isnan(v))
        *p++ = '0';
      else
        p = FormatGeneral(p, v, 7);
      break;
    }
    case ValueKind::kDouble:
      p = FormatGeneral(p, RealValue(*type, payload), 16);
      break;
  }
  put("\"/>\n");
  out->append(line, static_cast<std::size_t>(p - line));
}

// --- exact -----------------------------------------------------------------

void AppendCode(std::string* out, std::uint8_t code) {
  if (code == fmt::kBlockType) return;
  out->append(" Code=\"");
  AppendInteger(out, code);
  out->push_back('"');
}

void AppendLengthSize(std::string* out, std::string_view sep, int length_size,
                      std::size_t payload_size) {
  if (static_cast<std::size_t>(length_size) ==
      VarintLength(static_cast<std::uint32_t>(payload_size)))
    return;
  out->append(sep);
  out->append("LengthSize=\"");
  AppendInteger(out, length_size);
  out->push_back('"');
}

void AppendRawItem(std::string* out, std::string_view open, std::uint8_t code,
                   std::string_view payload, int length_size) {
  out->append(open);
  AppendCode(out, code);
  AppendLengthSize(out, " ", length_size, payload.size());
  out->append(" Hex=\"");
  AppendHex(out, payload);
  out->append("\"/>\n");
}

void AppendExactSource(std::string* out, const HeaderFields& fields, int length_size,
                       std::size_t block_size) {
  out->append("<Source\n  Vendor=\"");
  AppendAttributeText(out, fields.vendor);
  out->append("\"\n  Tool=\"");
  AppendAttributeText(out, fields.tool);
  out->append("\"\n  Version=\"");
  out->push_back(fields.version);
  out->append("\"\n  Date=\"");
  AppendAttributeText(out, fields.date);
  out->push_back('"');
  AppendLengthSize(out, "\n  ", length_size, block_size);
  out->append(">\n</Source>\n");
}

void AppendExactInteraction(std::string* out, std::string_view indent,
                            std::span<const MemoryItem> items,
                            const std::string_view* bloc) {
  Line line(out);
  line.Put(indent);
  line.Put("  <Interaction\n");
  AppendExactTextAttribute(&line, indent, "ID", items[0].payload);
  line.Put('\n');
  AppendExactTextAttribute(&line, indent, "Path", items[1].payload);
  line.Put('\n');
  if (bloc != nullptr) {
    line.Put(indent);
    line.Put("    BLOC=\"");
    PutAttributeText(&line, *bloc, ClassOf(*bloc));
    line.Put("\"\n");
  }
  AppendExactTextAttribute(&line, indent, "Event", items[2].payload);
  line.Put(">\n");
  line.Put(indent);
  line.Put(kDatasStart);
  for (std::size_t i = 3; i < items.size(); ++i)
    AppendExactData(&line, indent, static_cast<int>(i - 2), items[i].code, items[i].payload);
  line.Put(indent);
  line.Put(kDatasEnd);
  line.Put(indent);
  line.Put(kInteractionEnd);
}

void AppendTransactionStart(std::string* out, int length_size, std::size_t block_size) {
  out->append("  <Transaction");
  AppendLengthSize(out, " ", length_size, block_size);
  out->append(">\n");
}

void AppendTransactionEnd(std::string* out) { out->append("  </Transaction>\n"); }

void AppendEndBloc(std::string* out, std::string_view ident) {
  out->append("    <End ID=\"");
  AppendAttributeText(out, ident);
  out->append("\"/>\n");
}

void AppendRawBloc(std::string* out, std::uint8_t code, std::string_view bytes) {
  out->append("    <Bloc");
  AppendCode(out, code);
  out->append(" Hex=\"");
  AppendHex(out, bytes);
  out->append("\"/>\n");
}

}  // namespace vek
