#include "textform/RecordWriter.h"

#include "platform/RecordFormat.h"

namespace vek::textform {

RecordWriter::RecordWriter()
    : file_(VEKMarshalFileWriter),
      transaction_(VEKMarshalMemoryWriter),
      bloc_(VEKMarshalMemoryWriter) {}

RecordWriter::~RecordWriter() {
  if (created_) file_.AbandonArchive();
}

bool RecordWriter::Create(const char* path) {
  file_.OpenArchiving();
  if (file_.OpenArchiveBuffer(path, "wb") <= 0) {
    target_exists_ = file_.LastOpenFailure() == VEKMarshal::kOpenExists;
    error_ = target_exists_ ? "it exists and is never overwritten" : file_.LastError();
    return false;
  }
  created_ = true;
  return true;
}

bool RecordWriter::Fail(const VEKMarshal& archive) {
  error_ = archive.LastError().empty() ? "the record could not be written"
                                       : archive.LastError();
  return false;
}

bool RecordWriter::AddBlock(std::uint8_t code, std::string_view bytes,
                            std::size_t length_size) {
  const int written =
      length_size == 0
          ? file_.WriteItem(code, bytes.data(), bytes.size())
          : file_.WriteItem(code, bytes.data(), bytes.size(), length_size);
  if (written != 0) return Fail(file_);
  return true;
}

void RecordWriter::BeginTransaction() {
  transaction_.OpenArchiving();
  blocs_ = 0;
}

void RecordWriter::AddBloc(std::uint8_t code, std::string_view bloc) {
  if (transaction_.WriteItem(code, bloc.data(), bloc.size()) != 0)
    memory_failed_ = true;
  ++blocs_;
}

bool RecordWriter::EndTransaction(std::size_t length_size) {
  if (memory_failed_) {
    error_ = "a transaction is larger than a block can hold";
    return false;
  }
  return AddBlock(vek::format::kBlockType, transaction_.FlushedView(),
                  length_size);
}

void RecordWriter::BeginBloc() { bloc_.OpenArchiving(); }

void RecordWriter::AddItem(std::uint8_t code, std::string_view payload) {
  if (bloc_.WriteItem(code, payload.data(), payload.size()) != 0)
    memory_failed_ = true;
}

void RecordWriter::EndBloc() {
  AddBloc(vek::format::kChar, bloc_.FlushedView());
}

bool RecordWriter::Publish() {
  if (memory_failed_) {
    error_ = "a transaction is larger than a block can hold";
    return false;
  }
  if (file_.FlushArchiving() != 0) return Fail(file_);
  file_.CloseArchiving();
  const bool ok = file_.CloseArchiveBuffer() == 0;
  created_ = false;
  if (!ok) return Fail(file_);
  return true;
}

void RecordWriter::Abandon() {
  if (created_) file_.AbandonArchive();
  created_ = false;
}

}  // namespace vek::textform
