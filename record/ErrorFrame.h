// The framed errors of a run: seven lines on its error output.
//
//   ==VEKRecord Error=====...      (head)
//   /VEKRecordMarshal/             (tag, trailing blank included)
//   Explanation :
//   <explanation>
//   Source :
//   <source>
//   =====...                       (closing row)
//
// On standard error each frame is written at once, after what standard
// output holds, so that the lines of both keep their order.
#ifndef VEK_RECORD_ERRORFRAME_H_
#define VEK_RECORD_ERRORFRAME_H_

#include <string_view>

#include "platform/VEKOutput.h"

namespace vek {

// The record stream's frame ("/VEKRecordMarshal/ ", rows of 22 and 39 '=').
void PrintMarshalFrame(OutputBuffer& err, std::string_view explanation,
                       std::string_view source);
// The walker's frame ("/VEKRecordStruct/ ", rows of 13 and 29 '=').
void PrintStructFrame(OutputBuffer& err, std::string_view explanation,
                      std::string_view source);

// One line on the error output (a warning).
void PrintErrorLine(OutputBuffer& err, std::string_view line);

}  // namespace vek

#endif  // VEK_RECORD_ERRORFRAME_H_
