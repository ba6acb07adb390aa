/*
 * Turns data items into one byte string that can be compared in place of the items: a code byte,
 * then either a fixed 64-bit value or bytes behind their length. The length or fixed width settles
 * where an item ends, so "ab","c" and "a","bc" come out different.
 */
#include "api/CanonicalValues.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Coding.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"

namespace vek::suite {

void AppendSizedBytes(std::string* s, std::string_view bytes) {
  PutVarint32(s, static_cast<std::uint32_t>(bytes.size()));
  s->append(bytes);
}

void AppendCanonicalData(std::string* s, const std::vector<DataItem>& data) {
  for (const DataItem& d : data) {
    s->push_back(static_cast<char>(d.code));
    const DataType* type = FindDataType(d.code);
    // A code of no known type is compared byte for byte, even past a NUL.
    if (type == nullptr) {
      AppendSizedBytes(s, d.payload);
      continue;
    }
    switch (type->kind) {
      case ValueKind::kText:
        AppendSizedBytes(s, UpToNul(d.payload));
        break;
      case ValueKind::kBytes:
        AppendSizedBytes(s, d.payload);
        break;
      case ValueKind::kSigned:
      case ValueKind::kUnsigned:
        PutFixed64(s, static_cast<std::uint64_t>(IntegerValue(*type, d.payload)));
        break;
      case ValueKind::kFloat:
      case ValueKind::kDouble: {
        double v = RealValue(*type, d.payload);
        // NaNs can differ in their bits, and the bits are what is appended.
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutFixed64(s, bits);
        break;
      }
    }
  }
}

}  // namespace vek::suite
