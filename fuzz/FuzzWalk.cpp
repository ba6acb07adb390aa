#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapter/VEKRecordToolsAdapter.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/Coding.h"

namespace vekfuzz {
namespace {

void AppendFileItem(std::string& file, const std::uint8_t* block,
                    std::size_t size) {
  const std::size_t start = file.size();
  file.push_back('\x01');
  vek::PutVarint32(&file, static_cast<std::uint32_t>(size));
  file.append(reinterpret_cast<const char*>(block), size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(file.data() + start),
              static_cast<uInt>(file.size() - start));
  vek::PutFixed32(&file, static_cast<std::uint32_t>(crc));
}

// The editing or finding tool run after -Check, with arguments that fit the
// seeds' interactions (ident I1, path Win/OK, event Activate).
std::vector<std::string> ToolWords(std::uint8_t selector) {
  static const char* const kValues[] = {"42", "-1", "0.1", "abc", "", "70000",
                                        "1e300", "x"};
  const std::string value = kValues[(selector >> 4) & 7];
  switch (selector % 10) {
    case 0: return {"-ChangePath", "Win/OK", "Win/New", "I1"};
    case 1: return {"-ChangePath", "Win/OK", "Win/New"};
    case 2: return {"-ChangeSubPath", "Win", "Frame"};
    case 3: return {"-ChangeData", "I1", std::to_string((selector >> 4) & 3), value};
    case 4: return {"-Delete", "I1"};
    case 5: return {"-DeleteSubPath", "OK"};
    case 6: return {"-ChangeEvent", "I1", "Click"};
    case 7: return {"-ChangeDataString", "a", value};
    case 8: return {"-FindCmd", "Win"};
    default: return {"-FindPath", "Win/OK"};
  }
}

void RunTool(std::vector<std::string> words, const std::string& source,
             const std::string& target, bool writes) {
  words.insert(words.begin(), "vekrecord");
  words.push_back("-s");
  words.push_back(source);
  if (writes) {
    words.push_back("-d");
    words.push_back(target);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  ::unlink(target.c_str());
  VEKRecordToolsAdapter adapter(argc, argv.data());
  adapter.ExecuteTools(argc, argv.data());
  ::unlink(target.c_str());
}

}  // namespace

void SetWalkScratchFolder(const char* folder) { SetScratchFolder(folder); }

int Walk(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";

  // The file header and a well-formed header block, then every chunk as a
  // block with its CRC.
  static const char kHeader[] =
      "QUILVERANTHOMIXELRECORD21305/03/2021 14:07:09"
      "/                                                  /";
  std::string file("VEKMSH\x01L", 8);
  AppendFileItem(file, reinterpret_cast<const std::uint8_t*>(kHeader),
                 sizeof kHeader - 1);
  std::size_t at = 1;
  while (at + 2 <= size) {
    std::size_t n = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
    at += 2;
    if (n > size - at) n = size - at;
    AppendFileItem(file, data + at, n);
    at += n;
  }

  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  RunTool({"-Check"}, source, target, false);
  std::vector<std::string> tool = ToolWords(data[0]);
  const bool writes = tool[0] != "-FindCmd" && tool[0] != "-FindPath";
  RunTool(std::move(tool), source, target, writes);
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  setenv("WKZ_RPV_IN", "1", 1);
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::Walk(data, size);
}
#endif
