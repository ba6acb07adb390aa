// vekrec check: every record read to its end, one line a record, then a
// summary line:
//
//   PATH  ok            TRANSACTIONS  INTERACTIONS
//   PATH  damaged       TRANSACTIONS  INTERACTIONS  BLOCK  OFFSET  KIND  SALVAGE
//   PATH  defects       TRANSACTIONS  INTERACTIONS  FIRST-DEFECT
//   PATH  not-a-record
//   # records N  ok N  damaged N  defects N  not-a-record N
//
// (fields separated by tabs). The counts are of what could be read: for
// damage, up to the block where it is (the header block counting as 1, at
// that byte offset of the file). SALVAGE says what vekrec salvage would
// keep, reading on past the damage (api/Salvage.h): "salvage would keep
// T transactions, I interactions", or "salvage would keep nothing". The
// defects are those that vekrecord reports on standard error, and each is
// said on standard error here too.
//
// With json, JSON Lines instead (textform/JsonText.h), the same fields as
// keys, a text that is not UTF-8 as NAME_hex, the keys of the other kinds
// left out:
//
//   {"kind":"record","record":PATH,"status":"ok","transactions":N,"interactions":N}
//   ... "status":"damaged", ... ,"block":N,"offset":N,"damage":KIND,
//       "salvage":{"transactions":N,"interactions":N}}
//   ... "status":"defects", ... ,"defect":FIRST-DEFECT}
//   {"kind":"record","record":PATH,"status":"not-a-record"}
//   {"kind":"summary","records":N,"ok":N,"damaged":N,"defects":N,"not_a_record":N}
//
// With known (the paths of a known-paths file, api/KnownPaths.h), each
// record's line is followed by a line for every interaction whose path
// known does not hold, NEAREST the known path closest to it where one is
// close (NearestKnown), and the summary ends with "  stale N", N the
// interactions so listed:
//
//   PATH  stale  TRANSACTION  IDENT  INTERACTION-PATH  [NEAREST]
//   {"kind":"stale","record":PATH,"transaction":N,"ident":..,"path":..,"nearest":..}
//   {"kind":"summary", ... ,"stale":N}
//
// Status: 1 when any path cannot be read or a file named is not a record;
// else 3 when any record has damage or defects, or any interaction is
// stale; else 4 when no record was found; else 0.
#ifndef VEK_SUITE_CHECK_H_
#define VEK_SUITE_CHECK_H_

#include "suite/InputOptions.h"
#include "api/PathTree.h"

namespace vek::suite {

int RunCheck(const Inputs& inputs, bool json = false, const PathTree* known = nullptr);

}  // namespace vek::suite

#endif  // VEK_SUITE_CHECK_H_
