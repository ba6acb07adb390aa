// libFuzzer target: any bytes as a record file. The dump must end without a
// crash, a leak or a read out of bounds, and print a well-formed document
// unless it refused the file.
#include <expat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/vekrecord-xml/RecordDumper.h"

namespace {

// The one scratch file the inputs are written to, removed at exit.
struct ScratchFile {
  ScratchFile() : path("/tmp/vek-fuzz-dump-" + std::to_string(::getpid()) + ".rec") {}
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const std::string& path = scratch.path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  char* text = nullptr;
  std::size_t text_size = 0;
  std::FILE* out = open_memstream(&text, &text_size);
  const auto r = vek::textform::DumpRecord(path.c_str(), out);
  std::fclose(out);
  if (r.status != vek::textform::DumpResult::kCannotRead) {
    XML_Parser p = XML_ParserCreate(nullptr);
    if (XML_Parse(p, text, static_cast<int>(text_size), XML_TRUE) != XML_STATUS_OK)
      std::abort();
    XML_ParserFree(p);
  }
  std::free(text);
  return 0;
}
