// vek::Diff: the comparison of api/RecordCompare.h, kept as values by a
// writer that collects what it is handed.
#include <span>

#include "api/OneRecord.h"
#include "api/RecordCompare.h"
#include "api/vek/Diff.h"

namespace vek {
inline namespace v1 {
namespace {

// Copies each payload into a string of its own and numbers the items from 1, so the first item of
// an interaction has number 1, not 0.
std::vector<DiffDataItem> DataOf(const BlocInteraction& i) {
  std::vector<DiffDataItem> data;
  int n = 0;
  for (const DataItem& d : i.data) data.push_back({++n, d.code, std::string(d.payload)});
  return data;
}

// Receives the comparison's callbacks and appends each one to the DiffResult, in the order they
// come. What it is handed are views, so every text is copied into a std::string and the result can
// outlive the comparison. It keeps only a reference to the result, which must therefore outlive
// the writer.
class CollectingWriter : public suite::DiffWriter {
 public:
  explicit CollectingWriter(DiffResult* result) : r_(*result) {}

  void HeaderField(std::string_view field, std::string_view a, std::string_view b) override {
    r_.header.push_back({std::string(field), std::string(a), std::string(b)});
  }
  void Removed(int transaction, const BlocInteraction& i) override {
    Interaction(DiffChange::Kind::kRemoved, transaction, i);
  }
  void Added(int transaction, const BlocInteraction& i) override {
    Interaction(DiffChange::Kind::kAdded, transaction, i);
  }
  void Changed(int transaction_a, int transaction_b, std::string_view ident,
               std::span<const suite::FieldChange> fields) override {
    DiffChange c;
    c.kind = DiffChange::Kind::kChanged;
    c.ident = std::string(ident);
    c.transaction_a = transaction_a;
    c.transaction_b = transaction_b;
    for (const suite::FieldChange& f : fields) {
      DiffField d;
      switch (f.kind) {
        case suite::FieldChange::kPath: d.field = "path"; break;
        case suite::FieldChange::kEvent: d.field = "event"; break;
        case suite::FieldChange::kTransaction: d.field = "transaction"; break;
        case suite::FieldChange::kData: d.field = "data"; break;
      }
      // A data change fills num and the two items, any other kind only the texts a and b. A side
      // without the item keeps a default item_a or item_b, so a_present and b_present have to be
      // read before the items.
      if (f.kind == suite::FieldChange::kData) {
        d.num = f.number;
        d.a_present = f.item_a.present;
        d.b_present = f.item_b.present;
        if (d.a_present) d.item_a = {f.number, f.item_a.code, std::string(f.item_a.payload)};
        if (d.b_present) d.item_b = {f.number, f.item_b.code, std::string(f.item_b.payload)};
      } else {
        d.a = std::string(f.a);
        d.b = std::string(f.b);
      }
      c.fields.push_back(std::move(d));
    }
    r_.changes.push_back(std::move(c));
  }
  // Nothing is kept here: Diff takes the counts, the damage and the exit status from the
  // comparison itself.
  void Finish(const suite::DiffCounts&, std::span<const std::pair<char, std::string>>,
              int) override {}

 private:
  void Interaction(DiffChange::Kind kind, int transaction, const BlocInteraction& i) {
    DiffChange c;
    c.kind = kind;
    c.transaction = transaction;
    c.ident = std::string(i.ident);
    c.path = std::string(i.path);
    c.event = std::string(i.event);
    c.data = DataOf(i);
    r_.changes.push_back(std::move(c));
  }

  DiffResult& r_;
};

}  // namespace

const char* KindName(DiffChange::Kind kind) {
  switch (kind) {
    case DiffChange::Kind::kRemoved: return "removed";
    case DiffChange::Kind::kAdded: return "added";
    // Leaves the switch for the return below, which also answers for a value that is no
    // enumerator.
    case DiffChange::Kind::kChanged: break;
  }
  return "changed";
}

// Finds the two records, compares them and returns everything as values. A failure at any step
// returns early with error_record and error naming the side and the reason, so the counts are
// filled in only after a run that went through to its end.
DiffResult Diff(const std::string& path_a, const std::string& path_b,
                const DiffOptions& options) {
  DiffResult r;
  r.by = options.by_path ? "path" : "ident";
  // Each side a record file, or a folder that holds exactly one.
  std::string a, b;
  for (const auto& [path, record] : {std::pair{&path_a, &a}, std::pair{&path_b, &b}}) {
    std::string why;
    // The first side that fails ends the search, so when both paths are bad only that of a is
    // reported. The exit status is handed over to be set by FindOneRecord.
    if (!suite::FindOneRecord(*path, record, &why, &r.exit_status)) {
      r.error_record = *path;
      r.error = why;
      return r;
    }
  }
  r.record_a = a;
  r.record_b = b;
  suite::RecordComparison comparison(a, b, {options.by_path, options.compare_date});
  const auto unreadable = comparison.Unreadable();
  if (!unreadable.empty()) {
    r.exit_status = 1;
    // Only the first unreadable record is reported, even if there are more.
    r.error_record = unreadable.front().first;
    r.error = unreadable.front().second;
    return r;
  }
  // Damage is not a failure: it becomes a message beside the path of its side, and the comparison
  // still runs.
  for (const auto& [side, message] : comparison.Damage())
    r.messages.push_back({side, side == 'a' ? a : b, message});
  CollectingWriter writer(&r);
  if (!comparison.Run(writer)) {
    r.exit_status = 1;
    r.error_record = comparison.FailedPath();
    r.error = comparison.Failure();
    // Run may have handed over some differences before it failed; they are dropped so that a
    // partial list is not taken for the whole. The damage messages stay.
    r.header.clear();
    r.changes.clear();
    return r;
  }
  const suite::DiffCounts& c = comparison.Counts();
  r.same = c.same;
  r.changed = c.changed;
  r.removed = c.removed;
  r.added = c.added;
  r.header_fields = c.header;
  r.exit_status = comparison.Status();
  return r;
}

}  // namespace v1
}  // namespace vek
