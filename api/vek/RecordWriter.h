// Writing a record file, one transaction at a time, published whole.
//
//   vek::RecordWriter writer = vek::RecordWriter::Create(path, vek::Header::Default());
//   if (!writer.ok()) return Fail(writer.status().message());
//   vek::Transaction t;
//   t.interactions.push_back({0, "B1", "Main/OK", "Activate", {vek::Item::Text("yes")}});
//   writer.Add(t);
//   vek::Status s = writer.Commit();  // the record appears under its name only now
//
// The record is written beside its name, in the temporary file the tools
// use, and linked in by Commit(): never over an existing file, and a writer
// destroyed (or Abandon()ed) before Commit() leaves nothing under the name
// nor beside it. Memory holds a few hundred KiB of finished blocks,
// whatever the size of the record.
//
// A transaction is written as it says: a kPlain one as its interactions
// closed by "CEOB", a kListed one bloc by bloc, a kBlock one as its bytes;
// its number is not written (blocks count from 1 in the file's order). The
// header is composed from its fields when standard, else written as raw. So
// what a RecordReader gives, written again, is the same record byte for
// byte.
#ifndef VEK_RECORDWRITER_H_
#define VEK_RECORDWRITER_H_

#include <memory>
#include <string>

#include "vek/Export.h"
#include "vek/Record.h"
#include "vek/Status.h"

// The names of the API live in an inline namespace of their version: vek::X
// to programs, and apart from any internal name of the library.
namespace vek {
inline namespace v1 {

class VEK_API RecordWriter {
 public:
  // Creates the record, its header block written. status() kExists when
  // something of that name exists, kInvalid when the header's fields do
  // not fit their widths, kIoError when nothing can be created beside the
  // name.
  static RecordWriter Create(const std::string& path, const Header& header);

  RecordWriter(RecordWriter&&) noexcept;
  RecordWriter& operator=(RecordWriter&&) noexcept;
  ~RecordWriter();  // abandons a record not committed

  bool ok() const;
  // The first failure; once a call has failed, the writer only abandons.
  const Status& status() const;

  // Appends one transaction. kInvalid when it cannot be written as it says
  // (a bloc naming an interaction it lacks, a length size too small, a
  // transaction too large for a block).
  Status Add(const Transaction& transaction);

  // Publishes the record under its name. A failure leaves nothing.
  Status Commit();
  // Drops the record; nothing is left.
  void Abandon();

 private:
  struct Impl;
  explicit RecordWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_RECORDWRITER_H_
