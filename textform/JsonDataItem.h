// One data item in JSON, as every command writes it: `{"num":N,"type":T,
// "value":V}`, the value a string for CHAR and a JSON number for the
// numeric types (a FLOAT or DOUBLE negative zero the string "-0"), or the
// item's bytes in "hex" where a value would not keep every byte (with
// "code" for a type no tool knows, "???"). docs/json-form.md tells the
// rules; dump --json, diff --json and apply --json write items through here.
#ifndef VEK_TEXTFORM_JSONDATAITEM_H_
#define VEK_TEXTFORM_JSONDATAITEM_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vek::textform {

// Appends the item of position number (from 1), item code code and bytes
// payload.
void AppendJsonDataItem(std::string* out, int number, std::uint8_t code,
                        std::string_view payload);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_JSONDATAITEM_H_
