// A text of a record as a member of a JSON object, as every command gives
// it: "NAME":"text" when its bytes are UTF-8, and otherwise "NAME_hex" with
// the bytes in upper-case hexadecimal, so that no byte is lost
// (docs/json-output.md).
#ifndef VEK_SUITE_JSONTEXTMEMBER_H_
#define VEK_SUITE_JSONTEXTMEMBER_H_

#include <string>
#include <string_view>

#include "textform/JsonText.h"
#include "xml/HexText.h"

namespace vek::suite {

template <typename Json>
void PutJsonText(Json& object, const std::string& name, std::string_view bytes) {
  if (textform::IsUtf8(bytes)) {
    object[name] = std::string(bytes);
    return;
  }
  std::string hex;
  AppendHex(&hex, bytes);
  object[name + "_hex"] = std::move(hex);
}

}  // namespace vek::suite

#endif  // VEK_SUITE_JSONTEXTMEMBER_H_
