#include "record/VEKRecordIdentity.h"

#include <mutex>
#include <string>
#include <string_view>

#include "platform/RecordFormat.h"
#include "platform/VEKTerminalText.h"
#include "platform/VEKTime.h"
#include "platform/VEKUnicodeString.h"
#include "record/DataTypes.h"
#include "record/ErrorFrame.h"
#include "record/HeaderForm.h"
#include "record/RecordXml.h"
#include "record/VEKRecordStream.h"
#include "run/RunParameters.h"
#include "xml/HexText.h"

namespace {

VEKRecordIdentity* g_identity = nullptr;
// Runs in several threads (the suite program's) share the identity: its
// creation and its date are guarded.
std::mutex& IdentityMutex() {
  static std::mutex m;
  return m;
}

// The date text is read up to this many characters.
constexpr std::size_t kMaxDateChars = 19;

void ConsoleLine(vek::OutputBuffer& out, std::string_view head, std::string_view text = {}) {
  out.text().append(head);
  vek::AppendRecordText(out, text);
  out.text().push_back('\n');
  out.Commit();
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

// Up to two hex digits; a field without a leading hex digit gives 0.
std::size_t DateLength(const HeaderCursor& cursor) {
  std::size_t d = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    int v = vek::HexDigitValue(cursor.Peek(i));
    if (v < 0) break;
    d = d * 16 + static_cast<std::size_t>(v);
  }
  return d;
}

// A header whose version is neither 1 nor 2 is read as a version 2 one, as
// always, but the run says that it does not know that version.
void ReportUnknownVersion(vek::Run& run, const char* file, int c) {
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
      *run.err,
      std::string(" Record header of an unknown version: ") + file + ": version " +
          shown,
      " These tools know header versions 1 and 2; the record is read as a version 2 one ");
  run.outcome.ReportDefect();
}


}  // namespace

VEKRecordIdentity* VEKRecordIdentity::Instance() {
  std::lock_guard<std::mutex> lock(IdentityMutex());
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
  std::lock_guard<std::mutex> lock(IdentityMutex());
  if (g_identity == this) g_identity = nullptr;
}

const VEKString& VEKRecordIdentity::SetDateNow() {
  const std::string now = vek::DateNow();
  std::lock_guard<std::mutex> lock(IdentityMutex());
  Date = now.c_str();
  return Date;
}

void VEKRecordIdentity::WriteHeader(VEKRecordStream* stream) {
  vek::Run& run = stream->run();
  vek::HeaderFields fields = vek::DefaultHeaderFields();
  // The date of this header, also kept as the identity's Date.
  fields.date = vek::DateNow();
  {
    std::lock_guard<std::mutex> lock(IdentityMutex());
    Date = fields.date.c_str();
  }
  const VEKString date(fields.date.c_str());
  const char* name = stream->FileName != nullptr ? stream->FileName : "";

  if (!run.test_input) {
    ConsoleLine(*run.out, "## Writing file=", name);
    ConsoleLine(*run.out, "## Date=", date.view());
    ConsoleLine(*run.out, "## Version=", GetVersion().view());
  }

  // vendor, tool, version, the date's length in two lowercase hexadecimal
  // digits, the date, the frame.
  const std::string header = vek::ComposeHeader(fields);
  if (stream->CaptureArchive != nullptr)
    stream->CaptureArchive->Write(header.data(), static_cast<int>(header.size()));
}

void VEKRecordIdentity::ReadHeader(VEKRecordStream* stream) {
  vek::Run& run = stream->run();
  // The header copy: the first block, or nothing when the record has none
  // (missing, unreadable, or an end marker).
  std::string copy;
  char* data = nullptr;
  int length = 0;
  if (stream->ReadBlock(&data, &length) == 0 && data != nullptr && length > 0)
    copy.assign(data, static_cast<std::size_t>(length));
  // A first block that begins with the memory header is a transaction, not
  // a header: the record has none. The block is read as its first
  // transaction, so that nothing of it is lost.
  const bool no_header = vek::format::StartsWithMemoryHeader(copy);
  if (no_header) {
    copy.clear();
    stream->ReadAgain();
  }

  const bool xml = run.tool_mode == vek::kToolCheck;
  const bool test_input = run.test_input;
  vek::TextBuffer& out = run.out->text();
  HeaderCursor cursor(copy);

  std::string_view vendor = cursor.Take(static_cast<std::size_t>(Vendor.length()));
  if (xml) {
    run.out->SetXmlDocument(true);
    vek::AppendDocumentStart(&out);
    out.append("<Source\n");
    const char* file = stream->FileName != nullptr ? stream->FileName : "";
    vek::AppendCheckAttribute(&out, "File", test_input ? "" : file, "\n");
    vek::AppendCheckAttribute(&out, "Vendor", vendor, "\n");
  } else {
    out.push_back('\n');
  }

  std::string_view tool = cursor.Take(static_cast<std::size_t>(Tool.length()));
  if (xml) vek::AppendCheckAttribute(&out, "Tool", tool, "\n");

  const int c = cursor.Peek();
  const int version = c >= '0' && c <= '9' ? c - '0' : 0;
  cursor.Skip(static_cast<std::size_t>(Version.length()));
  if (xml) {
    out.append("  Version=\"");
    vek::AppendInteger(&out, version);
    out.append(test_input ? "\">\n" : "\"\n");
  }

  if (version == 1) {
    if (xml && !test_input) out.append("  Date=\"\">\n");
  } else {
    const std::size_t d = DateLength(cursor);
    cursor.Skip(2);
    std::string_view date = cursor.Take(d < kMaxDateChars ? d : kMaxDateChars);
    if (xml && !test_input) vek::AppendCheckAttribute(&out, "Date", date, ">\n");
  }

  if (xml) out.append("</Source>\n");
  run.out->Commit();
  // Said after the header's lines, which the run has printed.
  if (no_header) {
    const std::string name = stream->FileName != nullptr ? stream->FileName : "";
    vek::PrintMarshalFrame(
        *run.err, " Record without a header: " + name + ": its first block is a transaction ",
        " The block is read as the first transaction; a new record gets a header of its own ");
    run.outcome.ReportDefect();
  } else if (!copy.empty() && c != '1' && c != '2')
    ReportUnknownVersion(run, stream->FileName != nullptr ? stream->FileName : "", c);
}
