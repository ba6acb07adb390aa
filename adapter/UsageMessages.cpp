/*
 * Builds the usage text and the numbered errors from catalog messages and prints them. Each
 * printer first tries to load the catalog, then composes its whole text and passes it to Print in
 * one piece. The message stream is looked up at each call, so a change applies from the next
 * message on.
 */
#include "adapter/UsageMessages.h"

#include "platform/VEKMsgCatalog.h"
#include "platform/VEKOutput.h"
#include "platform/VEKString.h"
#include "platform/VEKUnicodeString.h"

namespace {

constexpr char kCatalog[] = "VEKRecordTools";

std::FILE* g_message_stream = nullptr;

VEKUnicodeString Message(const char* key) {
  return VEKMsgCatalog::BuildMessage(kCatalog, key, nullptr, 0,
                                     VEKUnicodeString(static_cast<const char*>(nullptr)),
                                     nullptr);
}

// Prints on to, after what standard output holds, so that the lines of both
// streams keep their order on a terminal or in one file.
void Print(std::FILE* to, const char* text) {
  vek::StandardOutput().Flush();
  std::fputs(text, to);
  std::fflush(to);
}

void PrintUsageOn(std::FILE* to) {
  VEKMsgCatalog catalog;
  // A nonzero result means the catalog was loaded; PrintError tests the same result for 0 to give
  // up.
  if (catalog.LoadMsgCatalog(kCatalog, nullptr, nullptr) != 0) {
    VEKString text(Message("Usage").CastToCharPtr());
    text += "\n";
    Print(to, text.CastToCharPtr());
  } else {
    Print(vek::MessageStream(), "Missing VEKRecordTools.VEKNls file\n");
  }
}

}  // namespace

namespace vek {

void SetMessageStream(std::FILE* stream) { g_message_stream = stream; }

std::FILE* MessageStream() {
  return g_message_stream != nullptr ? g_message_stream : stdout;
}

}  // namespace vek

void PrintUsage() { PrintUsageOn(vek::MessageStream()); }

void PrintHelp() { PrintUsageOn(stdout); }

void PrintError(int number, const char* extra) {
  VEKUnicodeString digits;
  digits.BuildFromNum(number, "%d");
  VEKString key("Error.");
  // Number 6 gives the key "Error.6", whose text follows that of "Error.0" on the same line.
  key += digits.CastToCharPtr();

  VEKMsgCatalog catalog;
  if (catalog.LoadMsgCatalog(kCatalog, nullptr, nullptr) == 0) return;
  VEKString line("\n");
  line += Message("Error.0").CastToCharPtr();
  line += Message(key.CastToCharPtr()).CastToCharPtr();
  if (extra != nullptr) {
    line += " ";
    line += extra;
  }
  line += "\n";
  Print(vek::MessageStream(), line.CastToCharPtr());
}
