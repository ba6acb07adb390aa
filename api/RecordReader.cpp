// The read-ahead names the record layer's block reader (BlockReader)
// before the API's own RecordReader comes into view.
#include "api/RecordReaderAhead.h"
#include "vek/RecordReader.h"

#include <memory>
#include <utility>

#include "platform/RecordFormat.h"
#include "record/HeaderForm.h"

namespace vek {
inline namespace v1 {

namespace {

namespace fmt = vek::format;

}  // namespace

struct RecordReader::Impl {
  BlockReader file;
  Status status;
  Header header;
  std::optional<Damage> damage;
  bool open = false;
  std::uint64_t number = 0;
  TransactionDecoder decoder;
  std::unique_ptr<ReadAhead> ahead;  // reading in threads
  Transaction current;  // what range-for hands out

  // The next file item; false at the end of the file or at damage, which
  // is then kept.
  // Every block of the file is given, as the exact text forms show them:
  // the end-marker blocks and those after them too.
  bool NextBlock(vek::RecordBlock* block) {
    if (!open) return false;
    if (file.NextItem(block)) return true;
    if (const RecordDamage* d = file.Damage()) {
      Damage damage;
      damage.block = d->block;
      damage.offset = static_cast<std::uint64_t>(d->offset);
      damage.kind = d->kind == RecordDamage::Kind::kTruncated ? Damage::Kind::kTruncated
                                                              : Damage::Kind::kCorrupt;
      damage.what = d->what;
      this->damage = std::move(damage);
    }
    Close();
    return false;
  }

  void Close() {
    ahead.reset();  // its threads stop before the file goes
    if (!open) return;
    open = false;
    file.Close();
  }

  bool Next(Transaction* t) {
    if (ahead) {
      if (ahead->Next(t)) return true;
      // The read-ahead has met the end of the file or its damage: the file
      // says which, as it does to a reader in one thread.
      ahead.reset();
    }
    vek::RecordBlock block;
    if (!NextBlock(&block)) return false;
    block.number = ++number;
    decoder.Take(block, t);
    return true;
  }

  void TakeHeader(const vek::RecordBlock& block) {
    header.raw.assign(block.payload.data(), block.payload.size());
    header.code = block.code;
    header.length_size = LengthSizeOf(block);
    HeaderFields f;
    header.standard = block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f);
    if (header.standard) {
      header.vendor = std::move(f.vendor);
      header.tool = std::move(f.tool);
      header.version = std::string(1, f.version);
      header.date = std::move(f.date);
    }
  }

};

RecordReader::RecordReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordReader::RecordReader(RecordReader&&) noexcept = default;
RecordReader& RecordReader::operator=(RecordReader&&) noexcept = default;
RecordReader::~RecordReader() {
  if (impl_) impl_->Close();
}

RecordReader RecordReader::Open(const std::string& path) { return Open(path, Options()); }

RecordReader RecordReader::Open(const std::string& path, const Options& options) {
  auto impl = std::make_unique<Impl>();
  const BlockReader::Opened opened = impl->file.Open(path);
  if (opened != BlockReader::Opened::kYes) {
    Status::Code code = Status::Code::kIoError;
    switch (opened) {
      case BlockReader::Opened::kMissing:
        code = Status::Code::kNotFound;
        break;
      case BlockReader::Opened::kNotRecord:
        code = Status::Code::kNotARecord;
        break;
      default:
        break;
    }
    std::string why = impl->file.Error();
    impl->status = Status(code, path + ": " + (why.empty() ? "cannot be read" : why));
    impl->header.absent = true;
    return RecordReader(std::move(impl));
  }
  impl->open = true;
  vek::RecordBlock block;
  if (impl->NextBlock(&block)) {
    impl->TakeHeader(block);
  } else {
    impl->header.absent = true;
    return RecordReader(std::move(impl));
  }
  // Read ahead in the threads asked for; in this one still when they
  // cannot be started.
  if (options.threads > 1) {
    auto ahead = std::make_unique<ReadAhead>();
    if (ahead->Start(&impl->file, impl->number, options.threads - 1))
      impl->ahead = std::move(ahead);
  }
  return RecordReader(std::move(impl));
}

bool RecordReader::ok() const { return impl_->status.ok(); }
const Status& RecordReader::status() const { return impl_->status; }
const Header& RecordReader::header() const { return impl_->header; }
const std::optional<Damage>& RecordReader::damage() const { return impl_->damage; }

bool RecordReader::Next(Transaction* t) { return impl_->Next(t); }

RecordReader::Iterator RecordReader::begin() {
  if (!Next(&impl_->current)) return Iterator();
  return Iterator(this, &impl_->current);
}

}  // namespace v1
}  // namespace vek
