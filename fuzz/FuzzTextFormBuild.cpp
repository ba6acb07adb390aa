// libFuzzer target: any bytes as a text form. The compiler must end without
// a crash, a leak or a hang, publish a record only when it reports success,
// and leave nothing behind otherwise. Cut into parts of a few bytes, the
// same text must give the same status, message and record size as whole
// (the size: a header without a date takes the time of the build).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "textform/RecordCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = vekfuzz::ScratchFolder() + "/target.rec";
  static const std::string parts_path = vekfuzz::ScratchFolder() + "/rebuilt.rec";
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  const auto r = vek::textform::CompileRecordInParts(in, "fuzz.xml", path.c_str(), 0, 0);
  const bool exists = ::access(path.c_str(), F_OK) == 0;
  if (exists != (r.status == vek::textform::CompileResult::kDone)) std::abort();
  std::istringstream again(text);
  const auto p = vek::textform::CompileRecordInParts(again, "fuzz.xml", parts_path.c_str(), 16, 0);
  const bool parts_exist = ::access(parts_path.c_str(), F_OK) == 0;
  if (p.status != r.status || p.message != r.message || parts_exist != exists) std::abort();
  if (exists && std::filesystem::file_size(path) != std::filesystem::file_size(parts_path)) std::abort();
  if (exists) std::remove(path.c_str());
  if (parts_exist) std::remove(parts_path.c_str());
  return 0;
}
