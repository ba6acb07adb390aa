#include "adapter/UsageMessages.h"

#include <cstdio>

#include "platform/VEKMsgCatalog.h"
#include "platform/VEKString.h"
#include "platform/VEKUnicodeString.h"

namespace {
constexpr char kCatalog[] = "VEKRecordTools";

VEKUnicodeString Message(const char* key) {
  return VEKMsgCatalog::BuildMessage(kCatalog, key, nullptr, 0,
                                     VEKUnicodeString(static_cast<const char*>(nullptr)),
                                     nullptr);
}
}  // namespace

void PrintUsage() {
  VEKMsgCatalog catalog;
  if (catalog.LoadMsgCatalog(kCatalog, nullptr, nullptr) != 0) {
    VEKUnicodeString usage = Message("Usage");
    std::printf("%s\n", usage.CastToCharPtr());
  } else {
    std::fputs("Missing VEKRecordTools.VEKNls file\n", stdout);
  }
  std::fflush(stdout);
}

void PrintError(int number, const char* extra) {
  VEKUnicodeString digits;
  digits.BuildFromNum(number, "%d");
  VEKString key("Error.");
  key += digits.CastToCharPtr();

  VEKMsgCatalog catalog;
  if (catalog.LoadMsgCatalog(kCatalog, nullptr, nullptr) == 0) return;
  VEKUnicodeString head = Message("Error.0");
  VEKUnicodeString text = Message(key.CastToCharPtr());
  if (extra == nullptr)
    std::printf("\n%s%s\n", head.CastToCharPtr(), text.CastToCharPtr());
  else
    std::printf("\n%s%s %s\n", head.CastToCharPtr(), text.CastToCharPtr(),
                extra);
  std::fflush(stdout);
}
