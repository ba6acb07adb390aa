// The exact text form of a record file.
//
// For a record made the way the system writes records, the text is the
// document that -Check prints (less the File attribute). Whatever cannot be
// shown that way without loss is shown in the forms of docs/text-form.md:
// hexadecimal values, explicit Transaction elements, raw Bloc, Block and
// Header elements, and LengthSize for a block length written in a longer
// form than the shortest. RecordCompiler turns the text back into the same bytes.
#ifndef VEK_TEXTFORM_RECORDDUMPER_H_
#define VEK_TEXTFORM_RECORDDUMPER_H_

#include <cstdio>

#include "textform/RecordBlocks.h"

namespace vek::textform {

// Prints the text form of the record file at path on out. The document is
// complete and well-formed even when the file is damaged. For out a
// terminal, the C1 controls are written as character references
// (platform/VEKTerminalText.h). Write errors on out are left to the caller
// (ferror).
DumpResult DumpRecord(const char* path, std::FILE* out, bool terminal = false);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_RECORDDUMPER_H_
