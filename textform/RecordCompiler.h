// Compiles the XML text form of a record (docs/text-form.md) into a record
// file.
//
// The input is parsed as a stream: memory holds the transaction being
// compiled and nothing more. Documents with a DOCTYPE or entity
// declarations are refused. Every element, attribute and value must be one
// the text form knows; the first that is not stops the compilation with
// its place in the input, and no output file is left behind.
#ifndef VEK_TEXTFORM_RECORDCOMPILER_H_
#define VEK_TEXTFORM_RECORDCOMPILER_H_

#include <istream>
#include <string>

namespace vek::textform {

struct CompileResult {
  enum Status {
    kDone = 0,
    kCannotWrite = 1,  // the output could not be created, written or read in
    kBadInput = 2,     // the input is not a valid text form
    kTargetExists = 2,  // something of the output's name exists: refused
  };
  Status status = kDone;
  // kBadInput: "NAME:LINE:COLUMN: what"; kCannotWrite: "FILE: why".
  std::string message;
};

// Reads the text form from in (called input_name in messages) and writes
// the record file out_path, which must not exist yet. The file appears
// under its name only when the whole input has compiled.
CompileResult CompileRecord(std::istream& in, const std::string& input_name,
                            const char* out_path);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_RECORDCOMPILER_H_
