// Walks a record through the record API and touches every interaction's
// path and data, as a program reading records would: prints the number of
// interactions, of path bytes and of data items seen. Status 3 when the
// record is damaged. By views (RecordReader::views()) unless --values asks
// for the plain values; --threads N passes N to the reader's options (1:
// the calling thread alone); without it the reader chooses.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <vek/RecordReader.h>

int main(int argc, char** argv) {
  vek::RecordReader::Options options;
  bool values = false;
  int at = 1;
  for (; at < argc - 1; ++at) {
    if (std::strcmp(argv[at], "--values") == 0) {
      values = true;
    } else if (std::strcmp(argv[at], "--threads") == 0 && at + 1 < argc - 1) {
      options.threads = static_cast<unsigned>(std::strtoul(argv[++at], nullptr, 10));
    } else {
      break;
    }
  }
  if (at != argc - 1) {
    std::fprintf(stderr, "usage: vek-api-walk [--values] [--threads N] RECORD\n");
    return 2;
  }
  vek::RecordReader reader = vek::RecordReader::Open(argv[at], options);
  if (!reader.ok()) {
    std::fprintf(stderr, "vek-api-walk: %s\n", reader.status().message().c_str());
    return 1;
  }
  std::uint64_t interactions = 0, path_bytes = 0, items = 0;
  if (values) {
    for (const vek::Transaction& t : reader) {
      for (const vek::Interaction& i : t.interactions) {
        ++interactions;
        path_bytes += i.path.size();
        items += i.data.size();
      }
    }
  } else {
    for (const vek::TransactionView& t : reader.views()) {
      for (const vek::InteractionView& i : t.interactions) {
        ++interactions;
        path_bytes += i.path.size();
        items += i.data.size();
      }
    }
  }
  if (!reader.ok()) {
    std::fprintf(stderr, "vek-api-walk: %s\n", reader.status().message().c_str());
    return 1;
  }
  std::printf("interactions=%llu path_bytes=%llu items=%llu\n",
              static_cast<unsigned long long>(interactions),
              static_cast<unsigned long long>(path_bytes), static_cast<unsigned long long>(items));
  return reader.damage() ? 3 : 0;
}
