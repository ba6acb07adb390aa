// libFuzzer target: any bytes as a text form. The compiler must end without
// a crash, a leak or a hang, publish a record only when it reports success,
// and leave nothing behind otherwise.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "textform/RecordCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = vekfuzz::ScratchFolder() + "/target.rec";
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto r = vek::textform::CompileRecord(in, "fuzz.xml", path.c_str());
  const bool exists = ::access(path.c_str(), F_OK) == 0;
  if (exists != (r.status == vek::textform::CompileResult::kDone)) std::abort();
  if (exists) std::remove(path.c_str());
  return 0;
}
