#include "tests/support/Programs.h"

#include <map>
#include <stdexcept>

#include "platform/VEKMsgCatalog.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

const std::map<std::string, std::string>& ShippedMessages() {
  static const std::map<std::string, std::string> messages = [] {
    std::map<std::string, std::string> m;
    std::vector<int> bad;
    vek::ParseMessageFile(ReadFile(MessageFolder() + "/VEKRecordTools.VEKNls"),
                          &m, &bad);
    if (m.empty()) throw std::runtime_error("no message file beside vekrecord");
    return m;
  }();
  return messages;
}

std::string Message(const std::string& key) {
  auto it = ShippedMessages().find(key);
  return it == ShippedMessages().end() ? std::string() : it->second;
}

}  // namespace

std::string VekrecordPath() { return BuildPath("tools/vekrecord/vekrecord"); }
std::string MessageFolder() { return BuildPath("tools/vekrecord"); }

RunResult RunVekrecord(const std::vector<std::string>& args,
                       const std::string& cwd, std::vector<std::string> env) {
  std::vector<std::string> argv{VekrecordPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> full{"VEK_MSG_PATH=" + MessageFolder(),
                                "WKZ_RPV_IN", "VEK_TRACE"};
  full.insert(full.end(), env.begin(), env.end());
  return RunProgram(argv, cwd, full);
}

std::string UsageText() { return Message("Usage") + "\n"; }

std::string ErrorText(int number, const char* extra) {
  std::string text =
      "\n" + Message("Error.0") + Message("Error." + std::to_string(number));
  if (extra != nullptr) text += std::string(" ") + extra;
  return text + "\n";
}

void WriteSmallRecord(const std::string& path) {
  RecordBuilder record;
  record.Header().Transaction(
      {{"I1", "Main/Dialog/Name", "Edit", {CharItem("Smith"), IntItem(42)}},
       {"I2", "Main/Dialog/OK", "Activate", {}}});
  record.WriteTo(path);
}

}  // namespace vektest
