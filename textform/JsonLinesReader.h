// Compiles the JSON Lines form of a record (docs/json-form.md) into a
// record file: what JsonLinesWriter prints, edited or not.
//
// The input is read a line at a time, each line parsed on its own with
// nlohmann-json's event parser: memory holds the longest line and the
// transaction being compiled, whatever the size of the input. Every line
// must be one object of the form, with keys and values the form knows; the
// first that is not stops the compilation with its line (and, for JSON
// that does not parse, its column), and no output file is left behind.
#ifndef VEK_TEXTFORM_JSONLINESREADER_H_
#define VEK_TEXTFORM_JSONLINESREADER_H_

#include <istream>
#include <string>

#include "textform/RecordCompiler.h"

namespace vek::textform {

// Reads the JSON Lines form from in (called input_name in messages) and
// writes the record file out_path, which must not exist yet. The file
// appears under its name only when the whole input has compiled. Messages:
// "NAME:LINE: what" or "NAME:LINE:COLUMN: what" (kBadInput), "FILE: why"
// (kCannotWrite).
CompileResult CompileRecordJson(std::istream& in, const std::string& input_name,
                                const char* out_path);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_JSONLINESREADER_H_
