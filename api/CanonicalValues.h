// The compared fields of an interaction as bytes that differ exactly when
// the fields differ by the rule of api/DataValueText.h: a text up to its
// NUL, a number by its value (every NaN the same), other bytes as they are.
// What vekrec diff compares interactions by, and what migrate --learn
// aligns them by.
#ifndef VEK_SUITE_CANONICALVALUES_H_
#define VEK_SUITE_CANONICALVALUES_H_

#include <string>
#include <string_view>
#include <vector>

#include "record/BlockInteractions.h"

namespace vek::suite {

// bytes after their length as a varint.
void AppendSizedBytes(std::string* s, std::string_view bytes);

// Each data item's code, then its value in that form.
void AppendCanonicalData(std::string* s, const std::vector<DataItem>& data);

}  // namespace vek::suite

#endif  // VEK_SUITE_CANONICALVALUES_H_
