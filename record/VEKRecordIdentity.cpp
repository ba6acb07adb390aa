#include "record/VEKRecordIdentity.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "run/RunOutcome.h"
#include "run/RunParameters.h"
#include "xml/XmlText.h"
#include "platform/VEKSystem.h"
#include "platform/VEKTime.h"
#include "platform/VEKUnicodeString.h"
#include "record/ErrorFrame.h"
#include "record/VEKRecordStream.h"

namespace {

VEKRecordIdentity* g_identity = nullptr;

// While set, output leaves out what changes from run to run: the file
// name, the date and the capture console lines.
constexpr char kTestInputVariable[] = "WKZ_RPV_IN";
// The date text is read up to this many characters.
constexpr std::size_t kMaxDateChars = 19;

void ConsoleLine(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// Reads fields front to back from the header copy; a field that reaches past
// the end is cut there, and a field is printed up to its first NUL, as a
// zero-terminated copy would be.
class HeaderCursor {
 public:
  explicit HeaderCursor(std::string_view header) : header_(header) {}

  std::string_view Take(std::size_t n) {
    std::string_view field = header_.substr(pos_, n);
    Skip(n);
    return field;
  }
  void Skip(std::size_t n) {
    pos_ = n < header_.size() - pos_ ? pos_ + n : header_.size();
  }
  // The character at the position, or -1 past the end.
  int Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < header_.size()
               ? static_cast<unsigned char>(header_[pos_ + ahead])
               : -1;
  }

 private:
  std::string_view header_;
  std::size_t pos_ = 0;
};

std::string_view UpToNul(std::string_view field) {
  return field.substr(0, field.find('\0'));
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to two hex digits; a field without a leading hex digit gives 0.
std::size_t DateLength(const HeaderCursor& cursor) {
  std::size_t d = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    int v = HexDigit(cursor.Peek(i));
    if (v < 0) break;
    d = d * 16 + static_cast<std::size_t>(v);
  }
  return d;
}

// A header whose version is neither 1 nor 2 is read as a version 2 one, as
// always, but the run says that it does not know that version.
void ReportUnknownVersion(const char* file, int c) {
  std::string shown;
  if (c < 0) {
    shown = "none (the header ends before it)";
  } else if (c >= 0x20 && c < 0x7F) {
    shown = "\"" + std::string(1, static_cast<char>(c)) + "\"";
  } else {
    static const char kDigits[] = "0123456789ABCDEF";
    shown = std::string("byte 0x") + kDigits[c >> 4] + kDigits[c & 0x0F];
  }
  vek::PrintMarshalFrame(
      std::string(" Record header of an unknown version: ") + file + ": version " +
          shown,
      " These tools know header versions 1 and 2; the record is read as a version 2 one ");
  vek::ReportDefect();
}

void PrintAttribute(const char* name, std::string_view value, const char* end) {
  std::printf("  %s=\"%s\"%s", name,
              vek::XmlAttributeText(UpToNul(value)).c_str(), end);
}

}  // namespace

VEKRecordIdentity* VEKRecordIdentity::Instance() {
  if (g_identity == nullptr) g_identity = new VEKRecordIdentity();
  return g_identity;
}

VEKRecordIdentity::VEKRecordIdentity()
    : IdentTag("/VEKRecordIdent/"),
      Separator1("//"),
      Separator2("//"),
      Frame(("/" + std::string(50, ' ') + "/").c_str()),
      Vendor("QUILVERANTHOMIXEL"),
      Tool("RECORD"),
      Version("2"),
      Date(" ") {}

VEKRecordIdentity::~VEKRecordIdentity() {
  if (g_identity == this) g_identity = nullptr;
}

const VEKString& VEKRecordIdentity::SetDateNow() {
  VEKTime now;
  Date = now.ConvertToString(VEKUnicodeString("%d/%m/%Y %H:%M:%S"), 0)
             .ConvertToChar();
  return Date;
}

void VEKRecordIdentity::WriteHeader(VEKRecordStream* stream) {
  const VEKString vendor = GetVendor();
  const VEKString tool = GetTool();
  const VEKString version = GetVersion();
  const VEKString frame = GetFrame();
  const VEKString date = SetDateNow();
  const char* name = stream->FileName != nullptr ? stream->FileName : "";

  if (VEKGetEnv(kTestInputVariable) == nullptr) {
    ConsoleLine(std::string("## Writing file=") + name);
    ConsoleLine(std::string("## Date=") + date.CastToCharPtr());
    ConsoleLine(std::string("## Version=") + version.CastToCharPtr());
  }

  char hex[16];
  std::snprintf(hex, sizeof hex, "%02x",
                static_cast<unsigned>(date.GetLengthInChar()));
  VEKString header = vendor + tool + version;
  header.Append(hex, 2);
  header += date;
  header += frame;
  if (stream->CaptureArchive != nullptr)
    stream->CaptureArchive->Write(header.CastToCharPtr(), header.length());
}

void VEKRecordIdentity::ReadHeader(VEKRecordStream* stream) {
  // The header copy: the first block, or nothing when the record has none
  // (missing, unreadable, or an end marker).
  std::string copy;
  char* data = nullptr;
  int length = 0;
  if (stream->ReadBlock(&data, &length) == 0 && data != nullptr && length > 0)
    copy.assign(data, static_cast<std::size_t>(length));

  const bool xml = RunParameters::ToolMode() == vek::kToolCheck;
  const bool test_input = VEKGetEnv(kTestInputVariable) != nullptr;
  HeaderCursor cursor(copy);

  std::string_view vendor = cursor.Take(static_cast<std::size_t>(Vendor.length()));
  if (xml) {
    std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::printf("<Record Version=\"K7 1.0\">\n");
    std::printf("<Source\n");
    if (test_input) {
      std::printf("  File=\"\"\n");
    } else {
      PrintAttribute("File", stream->FileName != nullptr ? stream->FileName : "",
                     "\n");
    }
    PrintAttribute("Vendor", vendor, "\n");
  } else {
    ConsoleLine("");
  }

  std::string_view tool = cursor.Take(static_cast<std::size_t>(Tool.length()));
  if (xml) PrintAttribute("Tool", tool, "\n");

  const int c = cursor.Peek();
  const int version = c >= '0' && c <= '9' ? c - '0' : 0;
  if (!copy.empty() && c != '1' && c != '2')
    ReportUnknownVersion(stream->FileName != nullptr ? stream->FileName : "", c);
  cursor.Skip(static_cast<std::size_t>(Version.length()));
  if (xml) std::printf(test_input ? "  Version=\"%d\">\n" : "  Version=\"%d\"\n", version);

  if (version == 1) {
    if (xml && !test_input) std::printf("  Date=\"\">\n");
  } else {
    const std::size_t d = DateLength(cursor);
    cursor.Skip(2);
    std::string_view date = cursor.Take(d < kMaxDateChars ? d : kMaxDateChars);
    if (xml && !test_input) PrintAttribute("Date", date, ">\n");
  }

  if (xml) std::printf("</Source>\n");
  std::fflush(stdout);
}
