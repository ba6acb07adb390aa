#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/FuzzViewText.h"
#include "vek/RecordReader.h"
#include "vek/RecordView.h"
#include "vek/RecordWriter.h"

namespace vekfuzz {

namespace {

std::string ReadAll(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Every field of every transaction a reader gives, and its damage, as one
// text: by values or by views.
std::string Text(vek::RecordReader reader, bool views) {
  std::string out;
  if (views) {
    for (const vek::TransactionView& t : reader.views()) AppendView(t, &out);
  } else {
    for (const vek::Transaction& t : reader) AppendValues(t, &out);
  }
  if (!reader.ok()) out += "\nstatus " + reader.status().message();
  if (const auto& d = reader.damage())
    out += DamageText(d->block, d->offset, static_cast<int>(d->kind), d->what);
  return out;
}

vek::RecordReader OpenIn(const std::string& path, unsigned threads) {
  vek::RecordReader::Options options;
  options.threads = threads;
  return vek::RecordReader::Open(path, options);
}

}  // namespace

int ApiReader(const std::uint8_t* data, std::size_t size) {
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::unlink(target.c_str());

  const std::string whole(reinterpret_cast<const char*>(data), size);
  // In the calling thread alone, and read ahead in threads: the same copy.
  for (unsigned threads : {1u, 3u}) {
    vek::RecordReader::Options options;
    options.threads = threads;
    vek::RecordReader reader = vek::RecordReader::Open(source, options);
    if (!reader.ok()) return 0;
    vek::RecordWriter writer = vek::RecordWriter::Create(target, reader.header());
    if (!writer.ok()) std::abort();  // a header read is a header the writer takes
    for (const vek::Transaction& t : reader) {
      if (!writer.Add(t).ok()) std::abort();  // so is every transaction read
    }
    if (!writer.Commit().ok()) std::abort();
    const std::string want =
        reader.damage() ? whole.substr(0, static_cast<std::size_t>(reader.damage()->offset)) : whole;
    if (ReadAll(target) != want) std::abort();
    ::unlink(target.c_str());
  }
  // Views give what values give, read in this thread and by workers, and
  // so do the chunks they are read in, whatever their size.
  const std::string values = Text(OpenIn(source, 1), false);
  for (unsigned threads : {1u, 3u})
    if (Text(OpenIn(source, threads), true) != values) std::abort();
  // Workers hand the turn of the chunks on at every chunk: at 64 bytes, not
  // at every byte, so that an input stays quick on a machine short of cores.
  const std::pair<std::size_t, std::size_t> ways[] = {{1, 0}, {7, 0}, {64, 0}, {64, 2}};
  for (const auto& [chunk, workers] : ways) {
    bool read = false;
    const std::string text = ChunksText(source, chunk, workers, &read);
    if (read && text != values) std::abort();
  }
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::ApiReader(data, size);
}
#endif
