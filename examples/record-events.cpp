// A program over the record API: prints the events of a record, one line an
// interaction (transaction, ident, path, event, the number of data items),
// and writes a copy of it when given a second name. It reads the record by
// views (texts seen in the reader's memory, not copied) and writes each
// transaction's value.
//
//   record-events session.rec            # the events
//   record-events session.rec copy.rec   # and a copy, byte for byte
//
// Exit status 0 when done, 1 when a file could not be read or written, 3
// when the record is damaged (what came before the damage is printed and
// copied).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <vek/RecordReader.h>
#include <vek/RecordWriter.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: record-events RECORD [COPY]\n");
    return 2;
  }
  vek::RecordReader reader = vek::RecordReader::Open(argv[1]);
  if (!reader.ok()) {
    std::fprintf(stderr, "record-events: %s\n", reader.status().message().c_str());
    return 1;
  }
  std::optional<vek::RecordWriter> writer;
  if (argc == 3) {
    writer = vek::RecordWriter::Create(argv[2], reader.header());
    if (!writer->ok()) {
      std::fprintf(stderr, "record-events: %s\n", writer->status().message().c_str());
      return 1;
    }
  }
  auto text = [](std::string_view s) { return std::string(s); };
  for (const vek::TransactionView& t : reader.views()) {
    for (const vek::InteractionView& i : t.interactions)
      std::printf("%llu\t%s\t%s\t%s\t%zu\n", static_cast<unsigned long long>(t.number),
                  text(i.ident).c_str(), text(i.path).c_str(), text(i.event).c_str(),
                  i.data.size());
    if (writer && !writer->Add(t.ToTransaction()).ok()) break;
  }
  if (const auto& d = reader.damage())
    std::fprintf(stderr, "record-events: %s: damaged at block %llu, byte offset %llu: %s\n",
                 argv[1], static_cast<unsigned long long>(d->block),
                 static_cast<unsigned long long>(d->offset), d->what.c_str());
  if (writer) {
    const vek::Status s = writer->Commit();
    if (!s.ok()) {
      std::fprintf(stderr, "record-events: %s\n", s.message().c_str());
      return 1;
    }
  }
  return reader.damage() ? 3 : 0;
}
