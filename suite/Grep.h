// vekrec grep: the interactions whose path contains a text (equals it with
// exact), as vekrecord -FindCmd (-FindPath) selects them, across records,
// one line each (fields separated by tabs):
//
//   PATH  TRANSACTION  IDENT  INTERACTION-PATH  EVENT
//
// TRANSACTION counts the transactions of the record from 1. With ident or
// event given, only the interactions with that ident or that event. With
// stale (the paths of a known-paths file, api/KnownPaths.h), the
// interactions whose path it does not hold, in place of those that hold
// the text. With
// list_records, only the path of each record with a match, once.
//
// With json, JSON Lines instead (textform/JsonText.h), the same fields as
// keys, a text that is not UTF-8 as NAME_hex, then a summary:
//
//   {"kind":"match","record":PATH,"transaction":N,"ident":..,"path":..,"event":..}
//   {"kind":"record","record":PATH}                      (list_records)
//   {"kind":"summary","records":N,"with_matches":N,"matches":N}
//
// With a selector (api/Selector.h), the interactions it selects, the very
// ones an edit with that selector touches; the TEXT form is the selector
// "--path-contains TEXT" ("--path TEXT" with exact) with --ident and
// --event. With invert, the interactions not selected. With count, one
// line a record, "PATH<TAB>N" (JSON: {"kind":"count","record":PATH,
// "matches":N}), N its matches, 0 included.
//
// Status: 1 when a path cannot be read, a file named is not a record or a
// record is malformed beyond repair; else 3 when a record has damage or
// defects; else 4 when nothing matched; else 0.
#ifndef VEK_SUITE_GREP_H_
#define VEK_SUITE_GREP_H_

#include <optional>
#include <string>

#include "suite/InputOptions.h"
#include "api/PathTree.h"
#include "api/Selector.h"

namespace vek::suite {

struct GrepOptions {
  Selector selector;
  bool nothing = false;  // --exact with an empty TEXT: no path equals it
  bool invert = false;
  bool count = false;
  bool list_records = false;
  bool json = false;
  const PathTree* stale = nullptr;
};

int RunGrep(const GrepOptions& options, const Inputs& inputs);

}  // namespace vek::suite

#endif  // VEK_SUITE_GREP_H_
