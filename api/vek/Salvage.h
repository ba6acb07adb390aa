// vekrec salvage as a function: a new, valid record of everything that can
// still be read of a damaged one, and what was lost, as values.
//
//   const vek::SalvageReport r = vek::Salvage("damaged.rec", "saved.rec");
//   if (r.exit_status == 3) for (const vek::SalvageNote& n : r.notes) std::cout << n.message << '\n';
//
// After a damaged block the reading goes on at the next block that holds;
// only blocks whose checksum holds are kept. The new record is never
// written over an existing file. Nothing is printed.
#ifndef VEK_SALVAGE_H_
#define VEK_SALVAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

// A loss or a repair, in the order they were met.
struct SalvageNote {
  std::string kind;  // "lost" or "repair"
  // lost: where the range starts, how long it is, what was wrong there.
  std::int64_t offset = 0, length_bytes = 0;
  std::string damage;
  std::string message;  // in words
};

struct SalvageReport {
  std::string record;  // the damaged record (a folder's capture.rec where a folder was given)
  std::string out;
  std::string status;  // "clean", "repaired", "refused" or "failed"
  // 0 nothing was lost; 1 nothing could be read, or out could not be
  // written (nothing is left); 2 out exists, or a folder holds no record
  // or more than one; 3 something was lost or repaired.
  int exit_status = 0;
  std::int64_t blocks = 0;  // kept, the header included
  std::int64_t transactions = 0, interactions = 0;
  std::int64_t lost_ranges = 0, lost_bytes = 0;
  std::int64_t unverified = 0;  // interactions kept from a last block cut short
  std::vector<SalvageNote> notes;
  // The closing count, or why nothing was written.
  std::string message;
  // Every message, as vekrec salvage says them on standard error.
  std::vector<std::string> messages;
};

struct SalvageOptions {
  // Keep the whole interactions of a last block cut short, which no
  // checksum verifies.
  bool keep_unverified = false;
};

// source: a record file, or a folder that holds exactly one record.
VEK_API SalvageReport Salvage(const std::string& source, const std::string& out,
                      const SalvageOptions& options = {});

}  // namespace v1
}  // namespace vek

#endif  // VEK_SALVAGE_H_
