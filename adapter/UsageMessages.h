// The usage text and the numbered error messages of the command front end,
// printed on standard output from the message file VEKRecordTools.
#ifndef VEK_ADAPTER_USAGEMESSAGES_H_
#define VEK_ADAPTER_USAGEMESSAGES_H_

// Prints the message "Usage"; without the message file, the line
// "Missing VEKRecordTools.VEKNls file".
void PrintUsage();

// Prints an empty line, then the head "Error.0" and the message
// "Error.<number>" together, then, when extra is not null, a blank and
// extra. Without the message file nothing is printed.
void PrintError(int number, const char* extra);

#endif  // VEK_ADAPTER_USAGEMESSAGES_H_
