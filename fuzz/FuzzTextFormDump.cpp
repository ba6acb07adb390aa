// libFuzzer target for the dump, and for the exactness of the text form.
//
// An input whose first byte is even is taken as a whole file, as it stands.
// Otherwise the rest is cut at every "|||" into blocks, and a well-formed
// record file (file header, each block as a file item with its checksum)
// is made of them, so that the fuzzer reaches inside the blocks, which a
// checksum would otherwise guard.
//
// The dump must end without a crash, a leak or a read out of bounds, and
// print a well-formed document unless it refused the file. For a file read
// without damage, building its dump must give back the file byte for byte.
#include <expat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/FuzzScratch.h"
#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "textform/RecordCompiler.h"
#include "textform/RecordDumper.h"

namespace {

// The scratch files the inputs are written to, removed at exit.
struct ScratchFiles {
  std::string record = vekfuzz::ScratchFolder() + "/source.rec";
  std::string rebuilt = vekfuzz::ScratchFolder() + "/rebuilt.rec";
};

std::string WellFormedFile(std::string_view rest) {
  std::string file(vek::format::kFileMagic, vek::format::kFileHeaderSize);
  for (;;) {
    const std::size_t cut = rest.find("|||");
    const std::string_view block = rest.substr(0, cut);
    std::string item(1, static_cast<char>(vek::format::kBlockType));
    vek::PutVarint32(&item, static_cast<std::uint32_t>(block.size()));
    item += block;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data()), static_cast<uInt>(item.size())));
    file += item;
    vek::PutFixed32(&file, crc);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 3);
  }
  return file;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string ReadAll(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  std::string bytes;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFiles scratch;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool as_is = size == 0 || (data[0] & 1) == 0;
  const std::string file = as_is ? std::string(input) : WellFormedFile(input.substr(1));
  WriteAll(scratch.record, file);

  char* text = nullptr;
  std::size_t text_size = 0;
  std::FILE* out = open_memstream(&text, &text_size);
  const auto r = vek::textform::DumpRecord(scratch.record.c_str(), out);
  std::fclose(out);
  const std::string dump(text, text_size);
  std::free(text);
  if (r.status == vek::textform::DumpResult::kCannotRead) return 0;

  XML_Parser p = XML_ParserCreate(nullptr);
  if (XML_Parse(p, dump.data(), static_cast<int>(dump.size()), XML_TRUE) != XML_STATUS_OK)
    std::abort();
  XML_ParserFree(p);

  if (r.status == vek::textform::DumpResult::kDone) {
    std::istringstream in(dump);
    const auto b = vek::textform::CompileRecord(in, "dump.xml", scratch.rebuilt.c_str());
    if (b.status != vek::textform::CompileResult::kDone) {
      std::fprintf(stderr, "%s\n%s\n", b.message.c_str(), dump.c_str());
      std::abort();
    }
    const bool same = ReadAll(scratch.rebuilt) == file;
    std::remove(scratch.rebuilt.c_str());
    if (!same) {
      std::fprintf(stderr, "rebuilt file differs\n%s\n", dump.c_str());
      std::abort();
    }
  }
  return 0;
}
