// The JSON Lines form of a record file (docs/json-form.md, the schema
// docs/json-form.schema.json): one JSON object a line, the header first,
// then one object an interaction, each with the number of its transaction.
// Whatever the record holds beyond what the writers make (texts that are
// not UTF-8, numeric items of odd widths, other type codes, transactions
// that are not interactions closed by "CEOB", raw blocks, a header of
// another layout, lengths in a long form) has a form of its own, so that
// JsonLinesReader compiles the text back into the same bytes.
//
// The text is written as it is made, in worker threads and in the order of
// the file: memory stays that of a few blocks whatever the record's size.
#ifndef VEK_TEXTFORM_JSONLINESWRITER_H_
#define VEK_TEXTFORM_JSONLINESWRITER_H_

#include <cstdio>

#include "textform/RecordBlocks.h"

namespace vek::textform {

// Prints the JSON Lines form of the record file at path on out. On damage
// the lines of the blocks before it are printed. Write errors on out are
// left to the caller (ferror).
DumpResult DumpRecordJson(const char* path, std::FILE* out);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_JSONLINESWRITER_H_
