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
#include <vector>

#include "textform/RecordCompiler.h"

namespace vek::textform {

// Reads the JSON Lines form from in (called input_name in messages) and
// writes the record file out_path, which must not exist yet. The file
// appears under its name only when the whole input has compiled. Messages:
// "NAME:LINE: what" or "NAME:LINE:COLUMN: what" (kBadInput), "FILE: why"
// (kCannotWrite).
CompileResult CompileRecordJson(std::istream& in, const std::string& input_name,
                                const char* out_path);

// Reads lines of interactions alone, each as `vekrec dump --json` writes
// it ("path_hex" and the other _hex forms accepted, its "transaction", if
// any, not looked at), and appends each as a bloc in memory form to
// *blocs. A line of any other kind, an ident, path or event that is empty,
// or an ident that would read as the end of a transaction (it begins with
// CEOB) is refused: false with *message "NAME:LINE: what".
bool ReadInteractionBlocs(std::istream& in, const std::string& input_name,
                          std::vector<std::string>* blocs, std::string* message);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_JSONLINESREADER_H_
