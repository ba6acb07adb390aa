// vekrec stats: what one record or a whole suite holds, counted: records,
// transactions, interactions, data items by type, the sizes, and the most
// frequent events and paths (with a depth, paths are counted by their
// first components: depth 2 counts "A/B/C" and "A/B/D" as "A/B").
//
// Text, one line each, fields separated by tabs:
//
//   records  N                      damaged  N          defects  N
//   transactions  N                 interactions  N
//   data items  N                   data  TYPE  N       (a line a type)
//   bytes  N                        largest record  BYTES  PATH
//   largest transaction  INTERACTIONS  PATH  TRANSACTION
//   largest interaction  BYTES  PATH  IDENT
//   event  EVENT  N                 path  PATH  N       (the top, most first)
//
// JSON: one object with the same; docs/vekrec.1 gives its members. The
// counts are of what could be read: a damaged record (a block that does not
// hold) up to its damage, a transaction with defects (an interaction that
// cannot be read whole) up to its defect. Every distinct event and path is counted exactly, so memory grows
// with how many there are.
//
// Status: 1 a path cannot be read or a file named is not a record; else 3
// a record is damaged or has defects;
// else 4 no record was found; else 0.
#ifndef VEK_SUITE_RECORDSTATS_H_
#define VEK_SUITE_RECORDSTATS_H_

#include <cstddef>

#include "suite/InputOptions.h"

namespace vek::suite {

struct StatsOptions {
  std::size_t depth = 0;  // 0: whole paths
  std::size_t top = 20;
  bool json = false;
};

int RunStats(const StatsOptions& options, const Inputs& inputs);

}  // namespace vek::suite

#endif  // VEK_SUITE_RECORDSTATS_H_
