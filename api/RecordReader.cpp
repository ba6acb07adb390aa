#include "vek/RecordReader.h"

#include <utility>

#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "record/HeaderForm.h"
#include "textform/BlockShape.h"
#include "textform/RecordBlocks.h"

namespace vek {

namespace {

namespace fmt = vek::format;

void Assign(std::string* to, std::string_view from) { to->assign(from.data(), from.size()); }

void FillInteraction(std::uint64_t number, std::span<const MemoryItem> items, Interaction* i) {
  i->transaction = number;
  Assign(&i->ident, items[0].payload);
  Assign(&i->path, items[1].payload);
  Assign(&i->event, items[2].payload);
  i->data.resize(items.size() - 3);
  for (std::size_t k = 3; k < items.size(); ++k) {
    Item& item = i->data[k - 3];
    item.code = items[k].code;
    Assign(&item.bytes, items[k].payload);
    item.num = static_cast<int>(k - 2);
  }
}

// The block's length size when it is longer than the fewest bytes.
int LengthSizeOf(const textform::RecordBlock& block) {
  return block.LongLength() ? block.length_size : 0;
}

}  // namespace

struct RecordReader::Impl {
  VEKMarshal file{VEKMarshalFileReader};
  Status status;
  Header header;
  std::optional<Damage> damage;
  bool open = false;
  std::uint64_t number = 0;
  textform::TransactionShape shape;
  Transaction current;  // what range-for hands out

  // The next file item; false at the end of the file or at damage, which
  // is then kept.
  bool NextBlock(textform::RecordBlock* block) {
    if (!open) return false;
    const int n = file.ReadNextLength();
    if (n > 0 && file.GetLastStatus() == 0) {
      block->code = static_cast<std::uint8_t>(MshLastDataType());
      block->length_size = file.LastLengthSize();
      block->payload = file.TakePendingPayload();
      if (file.GetLastStatus() == 0) return true;
    }
    const VEKArchiveDamage& d = file.Damage();
    if (d.IsDamage()) {
      Damage damage;
      damage.block = static_cast<std::uint64_t>(d.block);
      damage.offset = static_cast<std::uint64_t>(d.offset);
      damage.kind = d.kind == VEKArchiveDamage::kTruncated ? Damage::Kind::kTruncated
                                                           : Damage::Kind::kCorrupt;
      damage.what = d.what;
      this->damage = std::move(damage);
    }
    Close();
    return false;
  }

  void Close() {
    if (!open) return;
    open = false;
    file.CleanArchiving();
    file.CloseArchiving();
  }

  void TakeHeader(const textform::RecordBlock& block) {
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

  void TakeTransaction(const textform::RecordBlock& block, Transaction* t) {
    t->number = block.number;
    t->length_size = LengthSizeOf(block);
    t->blocs.clear();
    t->block.clear();
    t->code = block.code;
    if (!shape.Take(block)) {
      t->form = Transaction::Form::kBlock;
      t->interactions.clear();
      Assign(&t->block, block.payload);
      return;
    }
    const std::vector<textform::BlocShape>& blocs = shape.blocs();
    t->code = fmt::kBlockType;
    std::size_t count = 0;
    for (const textform::BlocShape& b : blocs) count += b.kind == textform::BlocShape::kInteraction;
    t->interactions.resize(count);
    t->form = shape.plain() ? Transaction::Form::kPlain : Transaction::Form::kListed;
    std::size_t at = 0;
    for (const textform::BlocShape& b : blocs) {
      Bloc bloc;
      switch (b.kind) {
        case textform::BlocShape::kInteraction:
          FillInteraction(block.number, shape.ItemsOf(b), &t->interactions[at]);
          bloc.kind = Bloc::Kind::kInteraction;
          bloc.interaction = at++;
          break;
        case textform::BlocShape::kEnd:
          bloc.kind = Bloc::Kind::kEnd;
          Assign(&bloc.bytes, shape.EndIdent(b));
          break;
        case textform::BlocShape::kRaw:
          bloc.kind = Bloc::Kind::kRaw;
          bloc.code = b.code;
          Assign(&bloc.bytes, b.bytes);
          break;
      }
      if (t->form == Transaction::Form::kListed) t->blocs.push_back(std::move(bloc));
    }
  }
};

RecordReader::RecordReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordReader::RecordReader(RecordReader&&) noexcept = default;
RecordReader& RecordReader::operator=(RecordReader&&) noexcept = default;
RecordReader::~RecordReader() {
  if (impl_) impl_->Close();
}

RecordReader RecordReader::Open(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  if (impl->file.OpenArchiveBuffer(path.c_str(), "rb") <= 0) {
    Status::Code code = Status::Code::kIoError;
    switch (impl->file.LastOpenFailure()) {
      case VEKMarshal::kOpenMissing:
        code = Status::Code::kNotFound;
        break;
      case VEKMarshal::kOpenNotRecord:
        code = Status::Code::kNotARecord;
        break;
      default:
        break;
    }
    std::string why = impl->file.LastError();
    impl->status = Status(code, path + ": " + (why.empty() ? "cannot be read" : why));
    impl->header.absent = true;
    return RecordReader(std::move(impl));
  }
  impl->open = true;
  textform::RecordBlock block;
  if (impl->NextBlock(&block))
    impl->TakeHeader(block);
  else
    impl->header.absent = true;
  return RecordReader(std::move(impl));
}

bool RecordReader::ok() const { return impl_->status.ok(); }
const Status& RecordReader::status() const { return impl_->status; }
const Header& RecordReader::header() const { return impl_->header; }
const std::optional<Damage>& RecordReader::damage() const { return impl_->damage; }

bool RecordReader::Next(Transaction* t) {
  textform::RecordBlock block;
  if (!impl_->NextBlock(&block)) return false;
  block.number = ++impl_->number;
  impl_->TakeTransaction(block, t);
  return true;
}

RecordReader::Iterator RecordReader::begin() {
  if (!Next(&impl_->current)) return Iterator();
  return Iterator(this, &impl_->current);
}

}  // namespace vek
