// Walks a record through the record API and touches every interaction's
// path and data, as a program reading records would: prints the number of
// interactions and of path bytes seen. Status 3 when the record is damaged.
// --threads N passes N to the reader's options (1: the calling thread
// alone); without it the reader chooses.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <vek/RecordReader.h>

int main(int argc, char** argv) {
  vek::RecordReader::Options options;
  if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
    options.threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: vek-api-walk [--threads N] RECORD\n");
    return 2;
  }
  vek::RecordReader reader = vek::RecordReader::Open(argv[1], options);
  if (!reader.ok()) {
    std::fprintf(stderr, "vek-api-walk: %s\n", reader.status().message().c_str());
    return 1;
  }
  std::uint64_t interactions = 0, path_bytes = 0, items = 0;
  for (const vek::Transaction& t : reader) {
    for (const vek::Interaction& i : t.interactions) {
      ++interactions;
      path_bytes += i.path.size();
      items += i.data.size();
    }
  }
  std::printf("interactions=%llu path_bytes=%llu items=%llu\n",
              static_cast<unsigned long long>(interactions),
              static_cast<unsigned long long>(path_bytes), static_cast<unsigned long long>(items));
  return reader.damage() ? 3 : 0;
}
