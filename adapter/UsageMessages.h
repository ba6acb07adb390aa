// The usage text and the numbered error messages of the command front end,
// from the message file VEKRecordTools.
//
// Errors, the usage text printed after them and the line that says the
// message file is missing go to the message stream: standard output unless
// a host chose another (the vekrecord program chooses standard error). The
// usage text asked for by a help word always goes to standard output.
#ifndef VEK_ADAPTER_USAGEMESSAGES_H_
#define VEK_ADAPTER_USAGEMESSAGES_H_

#include <cstdio>

namespace vek {

// The numbered errors: the message file's "Error.<number>".
enum ErrorNumber {
  kErrorNoSource = 1,         // no word after -s or -source
  kErrorNoSuchRecord = 6,     // the source names no record (extra: the name)
  kErrorNoTool = 7,           // no tool option
  kErrorCaptureName = 8,      // a capture.rec name that does not exist
  kErrorNoTarget = 9,         // an editing tool without -d NAME
  kErrorTargetExists = 10,    // anything of the target's name exists
  kErrorNoTargetFolder = 11,  // the target's folder does not exist
  kErrorBadPosition = 12,     // -ChangeData's position (extra: the word)
  kErrorUnknownWord = 13,     // a word that names nothing (extra: it)
  kErrorTargetIsOutput = 14,  // -d -
  kErrorNameTooLong = 15,     // a target name the file system cannot hold
  kErrorOptionAsName = 16,    // an option word where a name belongs
  kErrorWordCount = 99,       // the word count does not fit the tool
};

// The stream of the error messages; null gives standard output back.
void SetMessageStream(std::FILE* stream);
std::FILE* MessageStream();

}  // namespace vek

// Prints the message "Usage" on the message stream; without the message
// file, the line "Missing VEKRecordTools.VEKNls file".
void PrintUsage();

// The same on standard output (a help word asked for it); the missing-file
// line still goes to the message stream.
void PrintHelp();

// Prints an empty line, then the head "Error.0" and the message
// "Error.<number>" together, then, when extra is not null, a blank and
// extra, on the message stream. Without the message file nothing is
// printed.
void PrintError(int number, const char* extra);

#endif  // VEK_ADAPTER_USAGEMESSAGES_H_
