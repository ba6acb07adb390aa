// Compiles the XML text form of a record (docs/text-form.md) into a record
// file.
//
// The input is parsed as a stream: memory holds the transaction being
// compiled (or, compiled in parts, the parts in the workers' hands) and
// nothing more. Documents with a DOCTYPE or entity
// declarations are refused. Every element, attribute and value must be one
// the text form knows; the first that is not stops the compilation with
// its place in the input, and no output file is left behind.
#ifndef VEK_TEXTFORM_RECORDCOMPILER_H_
#define VEK_TEXTFORM_RECORDCOMPILER_H_

#include <cstddef>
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
//
// An input that can be read again from its start (a file, not a pipe) is
// compiled in parts on worker threads; the record and every error are
// those of a single parser.
CompileResult CompileRecord(std::istream& in, const std::string& input_name,
                            const char* out_path);

// The bytes of input a part holds at least, as CompileRecord cuts it.
inline constexpr std::size_t kPartBytes = std::size_t{128} << 10;

// CompileRecord with parts of part_bytes or more on workers threads (0:
// the parts one after the other in the calling thread); part_bytes 0
// compiles the input whole, by one parser, in the calling thread. With
// in_parts, *in_parts tells whether the result came from the parts (false:
// the input was compiled whole).
CompileResult CompileRecordInParts(std::istream& in, const std::string& input_name,
                                   const char* out_path, std::size_t part_bytes,
                                   std::size_t workers, bool* in_parts = nullptr);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_RECORDCOMPILER_H_
