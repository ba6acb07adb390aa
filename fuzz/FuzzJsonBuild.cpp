// vekrec build --json: any bytes as the JSON Lines form of a record. The
// compiler must end without a crash, a leak or a hang, publish a record
// exactly when it reports success, and leave nothing behind otherwise; a
// record it published must dump as JSON Lines that compile into the same
// bytes again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "textform/JsonLinesReader.h"
#include "textform/JsonLinesWriter.h"

namespace vekfuzz {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

int JsonBuild(const std::uint8_t* data, std::size_t size) {
  using vek::textform::CompileRecordJson;
  using vek::textform::CompileResult;
  static const std::string target = ScratchFolder() + "/target.rec";
  static const std::string text = ScratchFolder() + "/target.jsonl";
  static const std::string rebuilt = ScratchFolder() + "/rebuilt.rec";
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const CompileResult r = CompileRecordJson(in, "fuzz.jsonl", target.c_str());
  if (Exists(target) != (r.status == CompileResult::kDone)) std::abort();
  if (!Exists(target)) return 0;

  // The record's own form compiles into the record again.
  std::FILE* out = std::fopen(text.c_str(), "wb");
  if (out == nullptr) std::abort();
  const vek::textform::DumpResult dump = vek::textform::DumpRecordJson(target.c_str(), out);
  if (std::fclose(out) != 0 || dump.status != vek::textform::DumpResult::kDone) std::abort();
  std::istringstream again(ReadAll(text));
  if (CompileRecordJson(again, "again.jsonl", rebuilt.c_str()).status != CompileResult::kDone)
    std::abort();
  if (ReadAll(rebuilt) != ReadAll(target)) std::abort();
  std::remove(rebuilt.c_str());
  std::remove(text.c_str());
  std::remove(target.c_str());
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::JsonBuild(data, size);
}
#endif
