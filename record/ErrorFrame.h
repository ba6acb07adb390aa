// The framed errors of standard error: seven lines, each flushed.
//
//   ==VEKRecord Error=====...      (head)
//   /VEKRecordMarshal/             (tag, trailing blank included)
//   Explanation :
//   <explanation>
//   Source :
//   <source>
//   =====...                       (closing row)
#ifndef VEK_RECORD_ERRORFRAME_H_
#define VEK_RECORD_ERRORFRAME_H_

#include <string_view>

namespace vek {

// The record stream's frame ("/VEKRecordMarshal/ ", rows of 22 and 39 '=').
void PrintMarshalFrame(std::string_view explanation, std::string_view source);
// The walker's frame ("/VEKRecordStruct/ ", rows of 13 and 29 '=').
void PrintStructFrame(std::string_view explanation, std::string_view source);

}  // namespace vek

#endif  // VEK_RECORD_ERRORFRAME_H_
