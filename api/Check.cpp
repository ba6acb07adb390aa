/*
 * Judges records one at a time: reads through the interactions, digests the error text into
 * messages, then picks a status from how the record opened, its damage and the outcome of its run.
 * Check expands the paths and hands each find to CheckFound, with one tree of known paths for them
 * all. A damaged record gets a second pass, by salvage, for the counts that could be kept.
 */
#include "api/Check.h"

#include <new>
#include <unordered_map>

#include "api/ErrorDigest.h"
#include "api/KnownPaths.h"
#include "api/Salvage.h"
#include "api/SourceRecord.h"
#include "engine/TransactionEditor.h"
#include "platform/VEKString.h"
#include "run/RunOutcome.h"

namespace vek {
inline namespace v1 {

// The switch has no default, so a compiler can warn of a status added without a name; a value
// outside the enum yields "failed".
std::string_view StatusName(CheckedRecord::Status status) {
  switch (status) {
    case CheckedRecord::Status::kOk: return "ok";
    case CheckedRecord::Status::kDamaged: return "damaged";
    case CheckedRecord::Status::kDefects: return "defects";
    case CheckedRecord::Status::kNotRecord: return "not-a-record";
    case CheckedRecord::Status::kFailed: break;
  }
  return "failed";
}

// When the known paths cannot be read, no record is looked at and the result is empty. *error is
// not touched on success, so a caller should pass it in empty to tell the two apart.
std::vector<CheckedRecord> Check(const std::vector<std::string>& paths,
                                 const CheckOptions& options, std::string* error) {
  suite::PathTree known;
  if (!options.known_paths.empty()) {
    std::string why;
    if (!suite::ReadKnownPaths(options.known_paths, &known, &why)) {
      if (error != nullptr) *error = "--known-paths " + why;
      return {};
    }
  }
  std::vector<CheckedRecord> checked;
  for (const suite::FoundPath& found : suite::FindRecords(paths))
    checked.push_back(
        suite::CheckFound(found, options.known_paths.empty() ? nullptr : &known));
  return checked;
}

}  // namespace v1
}  // namespace vek

namespace vek::suite {

CheckedRecord CheckFound(const FoundPath& found, const PathTree* known) {
  using Status = CheckedRecord::Status;
  CheckedRecord c;
  c.record = found.path;
  if (found.kind == FoundPath::kError) {
    c.status = Status::kFailed;
    c.messages.push_back(found.error);
    return c;
  }
  SourceRecord source(found.path);
  // What the finder already ruled out is not opened, yet source is still asked below for its
  // transactions, damage and error text.
  const SourceRecord::Opened opened =
      found.kind == FoundPath::kNotRecord ? SourceRecord::Opened::kNotRecord : source.Open();
  bool aborted = false;
  // Keeps the nearest known path by stale path: ten interactions with the same stale path cost one
  // search.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> nearest;
  if (opened == SourceRecord::Opened::kYes) {
    try {
      source.ForEachInteraction([&](const BlocInteraction& f) {
        ++c.interactions;
        if (known == nullptr || known->Has(UpToNul(f.path))) return;
        auto it = nearest.find(UpToNul(f.path));
        if (it == nearest.end())
          it = nearest.emplace(UpToNul(f.path), NearestKnown(*known, f.path)).first;
        c.stale.push_back({source.Transactions(), std::string(UpToNul(f.ident)),
                           std::string(UpToNul(f.path)), it->second});
      });
    } catch (const RunAborted&) {
      aborted = true;  // malformed beyond repair: said in the messages
    } catch (const std::bad_alloc&) {
      // Starts from a fresh result, because c may hold counts and stale entries of a pass cut
      // short.
      CheckedRecord failed;
      failed.record = found.path;
      failed.status = Status::kFailed;
      failed.messages.push_back("memory ran out");
      return failed;
    }
  }
  const std::vector<ErrorMessage> messages = DigestErrors(source.ErrorText());
  for (const ErrorMessage& m : messages) c.messages.push_back(m.Text());
  if (opened == SourceRecord::Opened::kNo) {
    c.status = Status::kFailed;
    c.interactions = 0;
    c.stale.clear();
    return c;
  }
  c.transactions = source.Transactions();
  const RecordDamage* damage = source.Damage();
  // A file header destroyed, blocks that hold behind it: damage at the
  // start of the file, nothing read.
  RecordDamage destroyed;
  // destroyed is declared outside this block because damage points to it until the end.
  if (found.kind == FoundPath::kNotRecord && found.blocks_follow) {
    destroyed.kind = RecordDamage::Kind::kCorrupt;
    destroyed.block = 1;
    destroyed.offset = 0;
    destroyed.what = kDestroyedStart;
    damage = &destroyed;
    c.messages.push_back(NotRecordMessage(found));
  }
  // The order decides: a destroyed start also counts as kNotRecord, so it is tested first, and a
  // record with both damage and defects is reported as damaged.
  if (damage == &destroyed)
    c.status = Status::kDamaged;
  else if (opened == SourceRecord::Opened::kNotRecord)
    c.status = Status::kNotRecord;
  else if (damage != nullptr)
    c.status = Status::kDamaged;
  else if (aborted || source.run().outcome.Get() != Outcome::kOk)
    c.status = Status::kDefects;

  // Both ways to kDamaged leave damage non-null, which the lines below rely on.
  if (c.status == Status::kDamaged) {
    c.block = damage->block;
    c.offset = damage->offset;
    c.damage = damage->what;
    // What salvage would keep of it: read on past the damage.
    const SalvageResult salvage = SalvageRecord(found.path, nullptr);
    c.salvage_transactions = salvage.transactions;
    c.salvage_interactions = salvage.interactions;
    c.salvage_nothing = salvage.status == SalvageResult::kFailed;
  } else if (c.status == Status::kDefects) {
    // The outcome can be bad with no message digested; "defect" then fills the field.
    c.defect = messages.empty() ? "defect" : messages.front().explanation;
  }
  return c;
}

}  // namespace vek::suite
