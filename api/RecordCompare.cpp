#include "api/RecordCompare.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/VEKOutput.h"
#include "platform/VEKString.h"
#include "platform/VEKWholeFile.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "record/BlockInteractions.h"
#include "api/CanonicalValues.h"
#include "api/DataValueText.h"
#include "record/RecordReader.h"
#include "api/RecordFinder.h"
#include "api/SequenceAlign.h"
#include "xml/HexText.h"

namespace vek::suite {
namespace {

// Where a transaction block lies, and the index of its first interaction.
struct Place {
  long long offset = 0;
  long long size = 0;
  std::uint64_t first = 0;
};

// What the first reading keeps of a record.
struct Indexed {
  std::string path;
  RecordReader::Opened opened = RecordReader::Opened::kNo;
  std::string error;
  bool has_header = false;
  RecordHeader header;
  std::vector<std::uint64_t> keys;     // an interaction's ident, or path and event
  std::vector<std::uint64_t> digests;  // what is compared of it
  std::vector<Place> transactions;
  std::optional<RecordDamage> damage;
  std::vector<std::string> defects;
  bool out_of_memory = false;
};

std::uint64_t Hash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

void PutBytes(std::string* s, std::string_view bytes) { AppendSizedBytes(s, bytes); }

// The compared fields in one string (api/CanonicalValues.h).
void Canonical(std::string* s, const BlocInteraction& i) {
  s->clear();
  PutBytes(s, i.path);
  PutBytes(s, i.event);
  AppendCanonicalData(s, i.data);
}

Indexed IndexRecord(const std::string& path, bool by_path) {
  Indexed x;
  x.path = path;
  try {
    RecordReader blocks;
    x.opened = blocks.Open(path);
    x.error = blocks.Error();
    if (x.opened != RecordReader::Opened::kYes) return x;
    x.has_header = blocks.HasHeader();
    x.header = blocks.Header();
    RecordBlock block;
    BlocInteraction f;
    std::string scratch;
    while (blocks.Next(&block)) {
      x.transactions.push_back({block.offset, block.size, x.keys.size()});
      BlockInteractions walk(block.payload);
      while (walk.Next(&f)) {
        if (by_path) {
          scratch.clear();
          PutBytes(&scratch, f.path);
          PutBytes(&scratch, f.event);
          x.keys.push_back(Hash(scratch));
        } else {
          x.keys.push_back(Hash(f.ident));
        }
        Canonical(&scratch, f);
        x.digests.push_back(Hash(scratch));
      }
      if (walk.Defect() != nullptr)
        x.defects.push_back("transaction " + std::to_string(blocks.Transactions()) + ": " +
                            walk.Defect());
    }
    if (const RecordDamage* d = blocks.Damage()) x.damage = *d;
  } catch (const std::bad_alloc&) {
    x.out_of_memory = true;
  }
  return x;
}

// The second reading: the interactions of the blocks to print, one block
// at a time, read again from where the first reading found it.
class Reread {
 public:
  explicit Reread(const Indexed& x) : x_(x) {}

  // The blocks to print lie far apart: each is read alone, in one read.
  bool Open(std::string* error) {
    if (blocks_.OpenAt(x_.path, /*window=*/0) == RecordReader::Opened::kYes) return true;
    *error = blocks_.Error();
    return false;
  }

  // The transaction (from 1) of interaction i, and whether i is its first.
  int TransactionOf(std::size_t i) const { return static_cast<int>(PlaceOf(i)) + 1; }
  bool First(std::size_t i) const { return x_.transactions[PlaceOf(i)].first == i; }

  // Interaction i, valid until the next call; null when the block no longer
  // holds what the first reading found.
  const BlocInteraction* At(std::size_t i) {
    const std::size_t t = PlaceOf(i);
    if (t != cached_ && !Load(t)) return nullptr;
    const std::size_t k = i - x_.transactions[t].first;
    return k < list_.size() ? &list_[k] : nullptr;
  }

 private:
  std::size_t PlaceOf(std::size_t i) const {
    const auto it = std::upper_bound(
        x_.transactions.begin(), x_.transactions.end(), i,
        [](std::size_t v, const Place& p) { return v < p.first; });
    return static_cast<std::size_t>(it - x_.transactions.begin()) - 1;
  }

  bool Load(std::size_t t) {
    cached_ = static_cast<std::size_t>(-1);
    list_.clear();
    const Place& p = x_.transactions[t];
    // The file item again: it must read, of the size it had, and its CRC
    // must hold.
    RecordBlock block;
    RecordDamage damage;
    if (blocks_.ReadBlockAt(p.offset, &block, &damage, static_cast<std::size_t>(p.size)) !=
            RecordReader::At::kBlock ||
        block.size != p.size)
      return false;
    BlockInteractions walk(block.payload);
    BlocInteraction f;
    while (walk.Next(&f)) list_.push_back(f);
    cached_ = t;
    return true;
  }

  const Indexed& x_;
  RecordReader blocks_;
  std::vector<BlocInteraction> list_;
  std::size_t cached_ = static_cast<std::size_t>(-1);
};

// The header's fields as the record tools read them (each up to its first
// NUL); all empty for a record without a header.
struct HeaderText {
  std::string vendor, tool, version, date;
};

HeaderText ReadHeaderText(const Indexed& x) {
  HeaderText h;
  if (!x.has_header) return h;
  h.vendor = x.header.vendor;
  h.tool = x.header.tool;
  h.version = std::to_string(x.header.version);
  if (x.header.version != 1) h.date = x.header.date;
  return h;
}

void CompareItems(const BlocInteraction& x, const BlocInteraction& y,
                  std::vector<FieldChange>* changes) {
  const std::size_t n = std::max(x.data.size(), y.data.size());
  std::string vx, vy;
  for (std::size_t k = 0; k < n; ++k) {
    FieldChange f;
    f.kind = FieldChange::kData;
    f.number = static_cast<int>(k + 1);
    if (k < x.data.size()) f.item_a = {true, x.data[k].code, x.data[k].payload};
    if (k < y.data.size()) f.item_b = {true, y.data[k].code, y.data[k].payload};
    if (f.item_a.present && f.item_b.present && f.item_a.code == f.item_b.code) {
      vx.clear();
      vy.clear();
      AppendValueText(&vx, f.item_a.code, f.item_a.payload);
      AppendValueText(&vy, f.item_b.code, f.item_b.payload);
      if (vx == vy) continue;
    }
    changes->push_back(f);
  }
}

constexpr std::string_view kBegins = "begins";
constexpr std::string_view kContinues = "continues";

class Differ {
 public:
  Differ(const Indexed& a, const Indexed& b, const CompareOptions& options, DiffWriter& writer)
      : a_(a), b_(b), ra_(a), rb_(b), options_(options), writer_(writer) {}

  // False when a record cannot be read again, or no longer holds what the
  // first reading found: failed_path() and failure() say which and why.
  bool Run() {
    std::string error;
    if (!ra_.Open(&error)) return Fail(a_, "cannot be read: " + error);
    if (!rb_.Open(&error)) return Fail(b_, "cannot be read: " + error);
    CompareHeaders();
    const std::vector<AlignStep> steps = AlignSequences(a_.keys, b_.keys);
    std::size_t i = 0, j = 0;
    for (const AlignStep& s : steps) {
      for (std::size_t k = 0; k < s.count; ++k) {
        switch (s.kind) {
          case AlignStep::kRemove:
            if (!Remove(i++)) return Fail(a_, kChanged);
            break;
          case AlignStep::kAdd:
            if (!Add(j++)) return Fail(b_, kChanged);
            break;
          case AlignStep::kSame:
            if (!Pair(i++, j++)) return false;
            break;
        }
      }
    }
    return true;
  }

  const DiffCounts& counts() const { return counts_; }
  const std::string& failed_path() const { return *failed_path_; }
  const std::string& failure() const { return failure_; }

 private:
  static constexpr const char* kChanged = "the record changed while it was compared";

  bool Fail(const Indexed& x, std::string why) {
    failed_path_ = &x.path;
    failure_ = std::move(why);
    return false;
  }

  void HeaderField(std::string_view field, const std::string& x, const std::string& y) {
    if (x == y) return;
    ++counts_.header;
    writer_.HeaderField(field, x, y);
  }

  void CompareHeaders() {
    const HeaderText x = ReadHeaderText(a_), y = ReadHeaderText(b_);
    HeaderField("vendor", x.vendor, y.vendor);
    HeaderField("tool", x.tool, y.tool);
    HeaderField("version", x.version, y.version);
    if (options_.compare_date) HeaderField("date", x.date, y.date);
  }

  bool Remove(std::size_t i) {
    const BlocInteraction* x = ra_.At(i);
    if (x == nullptr) return false;
    ++counts_.removed;
    writer_.Removed(ra_.TransactionOf(i), *x);
    return true;
  }

  bool Add(std::size_t j) {
    const BlocInteraction* y = rb_.At(j);
    if (y == nullptr) return false;
    ++counts_.added;
    writer_.Added(rb_.TransactionOf(j), *y);
    return true;
  }

  bool Pair(std::size_t i, std::size_t j) {
    const bool first_a = ra_.First(i), first_b = rb_.First(j);
    if (a_.keys[i] == b_.keys[j] && a_.digests[i] == b_.digests[j] && first_a == first_b) {
      ++counts_.same;
      return true;
    }
    const BlocInteraction* x = ra_.At(i);
    if (x == nullptr) return Fail(a_, kChanged);
    const BlocInteraction* y = rb_.At(j);
    if (y == nullptr) return Fail(b_, kChanged);
    // Keys that are equal by their digest alone: two interactions.
    const bool same_key = options_.by_path ? x->path == y->path && x->event == y->event
                                           : x->ident == y->ident;
    if (!same_key) {
      ++counts_.removed;
      ++counts_.added;
      writer_.Removed(ra_.TransactionOf(i), *x);
      writer_.Added(rb_.TransactionOf(j), *y);
      return true;
    }
    changes_.clear();
    if (x->path != y->path) changes_.push_back({FieldChange::kPath, x->path, y->path, 0, {}, {}});
    if (x->event != y->event)
      changes_.push_back({FieldChange::kEvent, x->event, y->event, 0, {}, {}});
    CompareItems(*x, *y, &changes_);
    if (first_a != first_b)
      changes_.push_back({FieldChange::kTransaction, first_a ? kBegins : kContinues,
                          first_b ? kBegins : kContinues, 0, {}, {}});
    if (changes_.empty()) {
      ++counts_.same;
      return true;
    }
    ++counts_.changed;
    writer_.Changed(ra_.TransactionOf(i), rb_.TransactionOf(j), x->ident, changes_);
    return true;
  }

  const Indexed& a_;
  const Indexed& b_;
  Reread ra_, rb_;
  const CompareOptions& options_;
  DiffWriter& writer_;
  DiffCounts counts_;
  std::vector<FieldChange> changes_;
  const std::string* failed_path_ = nullptr;
  std::string failure_;
};

// Why a record cannot be compared, or empty when it can be.
std::string Unreadable(const Indexed& x) {
  if (x.out_of_memory) return "memory ran out";
  switch (x.opened) {
    case RecordReader::Opened::kYes:
      return {};
    case RecordReader::Opened::kNotRecord:
      return NotRecordText(x.path);
    case RecordReader::Opened::kMissing:
    case RecordReader::Opened::kNo:
      return "cannot be read: " + x.error;
  }
  return "cannot be read";
}

// What is said of a damaged record; each also goes to standard error.
void DamageMessages(const Indexed& x, char side, std::vector<std::pair<char, std::string>>* said) {
  if (x.damage) {
    said->push_back({side, "damaged at block " + std::to_string(x.damage->block) +
                               ", byte offset " + std::to_string(x.damage->offset) + ": " +
                               x.damage->what + "; compared up to there"});
  }
  for (const std::string& d : x.defects) said->push_back({side, d});
}

// The two records are indexed at once when they hold enough for a thread of
// its own to pay for starting it (a small record reads in less time).
bool WorthASecondThread(const std::string& a, const std::string& b) {
  constexpr unsigned long long kEnough = 1ull << 20;
  unsigned long long size_a = 0, size_b = 0;
  return VEKGetFileSize(a.c_str(), &size_a) && VEKGetFileSize(b.c_str(), &size_b) &&
         size_a >= kEnough && size_b >= kEnough;
}

}  // namespace

struct RecordComparison::Records {
  Indexed a, b;
};

RecordComparison::RecordComparison(const std::string& a, const std::string& b,
                                   const CompareOptions& options)
    : records_(std::make_unique<Records>()), options_(options) {
  Indexed& x = records_->a;
  Indexed& y = records_->b;
  if (WorthASecondThread(a, b)) {
    std::thread other([&] { y = IndexRecord(b, options.by_path); });
    x = IndexRecord(a, options.by_path);
    other.join();
  } else {
    x = IndexRecord(a, options.by_path);
    y = IndexRecord(b, options.by_path);
  }
  DamageMessages(x, 'a', &damage_);
  DamageMessages(y, 'b', &damage_);
}

RecordComparison::~RecordComparison() = default;

std::vector<std::pair<std::string, std::string>> RecordComparison::Unreadable() const {
  std::vector<std::pair<std::string, std::string>> said;
  for (const Indexed* x : {&records_->a, &records_->b}) {
    std::string why = suite::Unreadable(*x);
    if (!why.empty()) said.emplace_back(x->path, std::move(why));
  }
  return said;
}

bool RecordComparison::Run(DiffWriter& writer) {
  Differ differ(records_->a, records_->b, options_, writer);
  const bool ran = differ.Run();
  counts_ = differ.counts();
  if (!ran) {
    failed_path_ = differ.failed_path();
    failure_ = differ.failure();
  }
  return ran;
}

int RecordComparison::Status() const {
  if (!damage_.empty()) return 3;
  const DiffCounts& c = counts_;
  return c.changed + c.removed + c.added + c.header != 0 ? 4 : 0;
}

}  // namespace vek::suite
