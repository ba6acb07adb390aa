// What a run over one record said on its error output, one line a message,
// for vekrec's own reports. A framed error (record/ErrorFrame.h) gives its
// explanation and source, each trimmed; a single line (a warning) stays
// itself, trimmed. Lines repeated one after the other are said once: a
// list of edits meets the same defect of a transaction in every edit.
#ifndef VEK_SUITE_ERRORDIGEST_H_
#define VEK_SUITE_ERRORDIGEST_H_

#include <string>
#include <string_view>
#include <vector>

namespace vek::suite {

struct ErrorMessage {
  std::string explanation;  // the frame's explanation, or the single line
  std::string source;       // the frame's source; empty for a single line
  // What vekrec says of it: the record tools' texts of damage and defects
  // as what is wrong and what to do, "damaged at block 3, byte offset 233:
  // block cut by the end of the file; ..."; any other as
  // "EXPLANATION (SOURCE)".
  std::string Text() const;
};

std::vector<ErrorMessage> DigestErrors(std::string_view error_output);

}  // namespace vek::suite

#endif  // VEK_SUITE_ERRORDIGEST_H_
