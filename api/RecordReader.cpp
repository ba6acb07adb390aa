// The read-ahead names the record layer's block reader (BlockReader)
// before the API's own RecordReader comes into view.
#include "api/ChunkReader.h"
#include "api/RecordReaderAhead.h"
#include "vek/RecordReader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/RecordFormat.h"
#include "platform/VEKCores.h"
#include "record/HeaderForm.h"

namespace vek {
inline namespace v1 {

namespace {

namespace fmt = vek::format;

// Damage as the API gives it.
Damage DamageOf(const RecordDamage& d) {
  Damage damage;
  damage.block = d.block;
  damage.offset = static_cast<std::uint64_t>(d.offset);
  damage.kind = d.kind == RecordDamage::Kind::kTruncated ? Damage::Kind::kTruncated
                                                        : Damage::Kind::kCorrupt;
  damage.what = d.what;
  return damage;
}

}  // namespace

struct RecordReader::Impl {
  std::string path;
  Options options;
  BlockReader file;
  Status status;
  Header header;
  std::optional<Damage> damage;
  bool open = false;
  std::uint64_t number = 0;
  long long next_offset = 0;  // of the next block, while read in order here
  TransactionDecoder decoder;
  bool ahead_asked = false;          // the threads asked for are yet to start
  std::unique_ptr<ReadAhead> ahead;  // reading values in threads
  std::unique_ptr<ChunkReader> chunks;  // reading views
  BlockViews block_views;  // views of a block read here
  Transaction current;  // what range-for hands out
  TransactionView current_view;
  Transaction value;  // views of it, after reading ahead in values
  PlainViews value_views;

  // The next file item; false at the end of the file or at damage, which
  // is then kept.
  // Every block of the file is given, as the exact text forms show them:
  // the end-marker blocks and those after them too.
  bool NextBlock(vek::RecordBlock* block) {
    if (!open) return false;
    if (file.NextItem(block)) return true;
    if (const RecordDamage* d = file.Damage()) damage = DamageOf(*d);
    Close();
    return false;
  }

  void Close() {
    ahead.reset();  // its threads stop before the file goes
    chunks.reset();
    if (!open) return;
    open = false;
    file.Close();
  }

  bool Next(Transaction* t) {
    if (chunks) {
      // Views have been read: the values go on from them.
      TransactionView v;
      if (!NextView(&v)) return false;
      *t = v.ToTransaction();
      return true;
    }
    if (ahead_asked) {
      ahead_asked = false;
      auto a = std::make_unique<ReadAhead>();
      if (a->Start(&file, number, options.threads - 1)) ahead = std::move(a);
    }
    if (ahead) {
      if (ahead->Next(t)) return true;
      // The read-ahead has met the end of the file or its damage: the file
      // says which, as it does to a reader in one thread.
      ahead.reset();
    }
    vek::RecordBlock block;
    if (!NextBlock(&block)) return false;
    block.number = ++number;
    next_offset = block.offset + block.size;
    decoder.Take(block, t);
    return true;
  }

  // The workers that read views for the threads asked for: 1, none; n,
  // n - 1; 0, one a core but the caller's, up to 8. Never more than the
  // cores the process may run on: workers that wait their turn on the
  // processor must not wait for each other's cores.
  std::size_t ViewWorkers() const {
    const unsigned cores = UsableCores();
    if (options.threads == 1) return 0;
    if (options.threads > 1) return std::min<std::size_t>(options.threads - 1, cores);
    return std::min<std::size_t>(8, cores - 1);
  }

  bool NextView(TransactionView* v) {
    if (!chunks && open && !ahead && next_offset > 0) {
      // Views read in chunks, from the next block on; in order here from
      // the block reader when the file cannot be read so.
      auto c = std::make_unique<ChunkReader>();
      if (c->Start(file.Descriptor(), next_offset, number, ViewWorkers())) chunks = std::move(c);
      next_offset = 0;
    }
    if (chunks) {
      if (chunks->Next(v)) return true;
      if (chunks->Damage()) {
        damage = DamageOf(*chunks->Damage());
        damage->block += 1;  // the header block is the file's first
      } else if (!chunks->Error().empty()) {
        status = Status(Status::Code::kIoError, path + ": " + chunks->Error());
      }
      Close();
      return false;
    }
    if (ahead || ahead_asked) return NextViewOfValue(v);
    vek::RecordBlock block;
    if (!NextBlock(&block)) return false;
    block.number = ++number;
    block_views.Clear();
    block_views.Add(block);
    block_views.Finish();
    *v = block_views.transactions()[0];
    return true;
  }

  // A view of the next transaction read as values.
  bool NextViewOfValue(TransactionView* v) {
    if (!Next(&value)) return false;
    value_views.Clear();
    AppendViewsOfValues(value, &value_views.interactions);
    v->number = value.number;
    v->form = value.form;
    v->interactions =
        InteractionViews(value_views.interactions.data(), value_views.interactions.size());
    v->full = value.form == Transaction::Form::kPlain ? nullptr : &value;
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
  impl->path = path;
  impl->options = options;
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
    impl->next_offset = block.offset + block.size;
  } else {
    impl->header.absent = true;
    return RecordReader(std::move(impl));
  }
  // Values are read ahead in the threads asked for from the first Next on;
  // in this one still when they cannot be started.
  impl->ahead_asked = options.threads > 1;
  return RecordReader(std::move(impl));
}

bool RecordReader::ok() const { return impl_->status.ok(); }
const Status& RecordReader::status() const { return impl_->status; }
const Header& RecordReader::header() const { return impl_->header; }
const std::optional<Damage>& RecordReader::damage() const { return impl_->damage; }

bool RecordReader::Next(Transaction* t) { return impl_->Next(t); }

bool RecordReader::NextView(TransactionView* t) { return impl_->NextView(t); }

RecordReader::ViewIterator RecordReader::Views::begin() {
  if (!reader_->NextView(&reader_->impl_->current_view)) return ViewIterator();
  return ViewIterator(reader_, &reader_->impl_->current_view);
}

RecordReader::Iterator RecordReader::begin() {
  if (!Next(&impl_->current)) return Iterator();
  return Iterator(this, &impl_->current);
}

}  // namespace v1
}  // namespace vek
