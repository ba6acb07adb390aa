/*
 * Writes a new record through one file writer held in Impl: Create puts down the header block,
 * each Add one transaction block, and Commit publishes the file. The first failure is kept in
 * status and abandons the file, and Add and Commit then return that status and write nothing more.
 * A writer that is destroyed or assigned over abandons the file it holds.
 */
#include "vek/RecordWriter.h"

#include <utility>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "record/HeaderForm.h"
#include "textform/RecordWriter.h"

namespace vek {
inline namespace v1 {

namespace {

namespace fmt = vek::format;

Status Invalid(std::string why) { return Status(Status::Code::kInvalid, std::move(why)); }

// A field of its width: a shorter text padded with NUL bytes.
bool Padded(std::string_view name, const std::string& text, std::size_t width, std::string* out,
            Status* why) {
  if (text.size() > width) {
    *why = Invalid("the header's " + std::string(name) + " is longer than its " +
                   std::to_string(width) + " bytes");
    return false;
  }
  *out = text;
  // With a width of 8, "abc" gets five NULs behind it, so the field always fills its width.
  out->resize(width, '\0');
  return true;
}

// The header block of h, or why it cannot be written.
Status HeaderBlock(const Header& h, std::string* block) {
  // A header not in the standard form goes out as its raw bytes, and none of the checks below
  // apply to it.
  if (!h.standard) {
    *block = h.raw;
    return {};
  }
  HeaderFields f;
  Status why;
  if (!Padded("vendor", h.vendor, VendorWidth(), &f.vendor, &why) ||
      !Padded("tool", h.tool, ToolWidth(), &f.tool, &why))
    return why;
  // Both "" and "12" are refused, so taking the first character below is enough.
  if (h.version.size() != 1 || h.version[0] < '0' || h.version[0] > '9')
    return Invalid("the header's version is not one digit: \"" + h.version + "\"");
  f.version = h.version[0];
  if (f.version == '1' && !h.date.empty()) return Invalid("a version 1 header has no date");
  if (h.date.size() > kMaxDateLength)
    return Invalid("the header's date is longer than " + std::to_string(kMaxDateLength) +
                   " bytes");
  f.date = h.date;
  *block = ComposeHeader(f);
  return {};
}

// A length size the file can hold the block's length in: 0 (the fewest), or
// 1 to 5 and not fewer than the fewest.
bool LengthSizeFits(int length_size, std::size_t size) {
  if (length_size == 0) return true;
  // A block of 300 bytes needs a two-byte varint, so a length size of 1 fails and 2 to 5 pass. The
  // size is held against the largest item length before the cast to 32 bits, which could otherwise
  // cut a huge size down to a small one.
  return length_size >= 1 && length_size <= static_cast<int>(fmt::kMaxVarintBytes) &&
         size <= fmt::kMaxItemLength &&
         static_cast<std::size_t>(length_size) >= VarintLength(static_cast<std::uint32_t>(size));
}

}  // namespace

struct RecordWriter::Impl {
  textform::RecordWriter file;
  Status status;
  bool committed = false;
  bool absent = false;  // no header block: no transaction may follow

  // Status keeps the first failure, while the caller gets the one just met.
  Status Fail(Status s) {
    if (status.ok()) status = s;
    file.Abandon();
    return s;
  }
  Status WriteFailed() {
    // The error text is taken before Fail abandons the file.
    return Fail(Status(Status::Code::kIoError, file.error()));
  }

  void WriteInteraction(const Interaction& i) {
    file.BeginBloc();
    file.AddItem(fmt::kChar, i.ident);
    file.AddItem(fmt::kChar, i.path);
    file.AddItem(fmt::kChar, i.event);
    for (const Item& item : i.data) file.AddItem(item.code, item.bytes);
    file.EndBloc();
  }
  // An end bloc holds one item, the ident alone, where an interaction bloc has at least three.
  void WriteEnd(std::string_view ident) {
    file.BeginBloc();
    file.AddItem(fmt::kChar, ident);
    file.EndBloc();
  }
};

RecordWriter::RecordWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordWriter::RecordWriter(RecordWriter&&) noexcept = default;
RecordWriter& RecordWriter::operator=(RecordWriter&& other) noexcept {
  // Assigning a writer to itself must not abandon its own file.
  if (this != &other) {
    if (impl_) impl_->file.Abandon();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
RecordWriter::~RecordWriter() {
  // A writer that was moved from has no Impl. The other methods use impl_ without asking, so they
  // must not be called on one.
  if (impl_) impl_->file.Abandon();
}

RecordWriter RecordWriter::Create(const std::string& path, const Header& header) {
  // Create reports failure through the status of the writer it returns. The header is checked
  // before the file is created, so a bad header leaves no file behind.
  auto impl = std::make_unique<Impl>();
  std::string block;
  Status s = header.absent ? Status() : HeaderBlock(header, &block);
  if (s.ok() && !header.absent && !LengthSizeFits(header.length_size, block.size()))
    s = Invalid("the header's length cannot be written in " +
                std::to_string(header.length_size) + " bytes");
  if (!s.ok()) {
    impl->status = s;
    return RecordWriter(std::move(impl));
  }
  if (!impl->file.Create(path.c_str())) {
    impl->status = Status(impl->file.TargetExists() ? Status::Code::kExists : Status::Code::kIoError,
                          path + ": " + impl->file.error());
    return RecordWriter(std::move(impl));
  }
  // A record without a header block is a file header alone: it can take no
  // transaction (the first block would read as its header).
  impl->absent = header.absent;
  if (!header.absent &&
      !impl->file.AddBlock(header.code, block, static_cast<std::size_t>(header.length_size)))
    impl->WriteFailed();
  return RecordWriter(std::move(impl));
}

bool RecordWriter::ok() const { return impl_->status.ok(); }
const Status& RecordWriter::status() const { return impl_->status; }

Status RecordWriter::Add(const Transaction& t) {
  Impl& w = *impl_;
  if (!w.status.ok()) return w.status;
  // This failure is kept like the others, so a record without a header block can be committed only
  // if no transaction was offered to it.
  if (w.absent) return w.Fail(Invalid("a record without a header block holds no transaction"));
  // A block in this form is written as its given bytes, and its blocs are not looked into.
  if (t.form == Transaction::Form::kBlock) {
    if (t.block.empty()) return w.Fail(Invalid("a block is never empty"));
    if (!LengthSizeFits(t.length_size, t.block.size()))
      return w.Fail(Invalid("transaction " + std::to_string(t.number) +
                            ": its length cannot be written in " +
                            std::to_string(t.length_size) + " bytes"));
    if (!w.file.AddBlock(t.code, t.block, static_cast<std::size_t>(t.length_size)))
      return w.WriteFailed();
    return {};
  }
  w.file.BeginTransaction();
  if (t.form == Transaction::Form::kPlain) {
    for (const Interaction& i : t.interactions) w.WriteInteraction(i);
    w.WriteEnd(fmt::kEndOfTransactionPrefix);
  } else {
    for (const Bloc& b : t.blocs) {
      switch (b.kind) {
        case Bloc::Kind::kInteraction:
          // The index is checked before use: with two interactions, 0 and 1 are valid and 2 fails.
          // Blocs already added go when Fail abandons the file.
          if (b.interaction >= t.interactions.size())
            return w.Fail(Invalid("transaction " + std::to_string(t.number) +
                                  ": a bloc names interaction " + std::to_string(b.interaction) +
                                  " of " + std::to_string(t.interactions.size())));
          w.WriteInteraction(t.interactions[b.interaction]);
          break;
        case Bloc::Kind::kEnd:
          w.WriteEnd(b.bytes);
          break;
        case Bloc::Kind::kRaw:
          w.file.AddBloc(b.code, b.bytes);
          break;
      }
    }
  }
  // The plain form always adds an end bloc, so this concerns a transaction given as blocs.
  if (w.file.TransactionSize() == 0)
    return w.Fail(Invalid("transaction " + std::to_string(t.number) + " holds no bloc"));
  // The size is known only once all blocs are laid down, so the length size is checked here and
  // not before BeginTransaction.
  if (!LengthSizeFits(t.length_size, w.file.TransactionSize()))
    return w.Fail(Invalid("transaction " + std::to_string(t.number) +
                          ": its length cannot be written in " + std::to_string(t.length_size) +
                          " bytes"));
  if (!w.file.EndTransaction(static_cast<std::size_t>(t.length_size))) {
    // The wording of the error decides the code: a transaction too large for a block is invalid
    // input, and anything else is an I/O error. Changing that text in the file writer changes the
    // status returned here.
    const std::string why = w.file.error();
    return w.Fail(Status(why.find("larger than a block") != std::string::npos
                             ? Status::Code::kInvalid
                             : Status::Code::kIoError,
                         why));
  }
  return {};
}

Status RecordWriter::Commit() {
  Impl& w = *impl_;
  if (!w.status.ok()) return w.status;
  // A second Commit succeeds without publishing again.
  if (w.committed) return {};
  if (!w.file.Publish()) return w.WriteFailed();
  w.committed = true;
  return {};
}

void RecordWriter::Abandon() {
  // A published file is left alone. Otherwise the status is set, so that later Add and Commit
  // calls fail, but an earlier error is not overwritten.
  if (impl_->committed) return;
  impl_->file.Abandon();
  if (impl_->status.ok()) impl_->status = Status(Status::Code::kInvalid, "abandoned");
}

}  // namespace v1
}  // namespace vek
