// A value of a text form quoted for a message of the compilers (the XML
// text form, the JSON Lines form): in double quotes, cut after 40 bytes
// with "...", every byte below 0x20 and every C1 control (U+0080 to
// U+009F in UTF-8) shown as '?', so that the message stays one short line
// whatever the input holds, and a terminal shows it as it is.
#ifndef VEK_TEXTFORM_MESSAGEQUOTE_H_
#define VEK_TEXTFORM_MESSAGEQUOTE_H_

#include <string>
#include <string_view>

namespace vek::textform {

std::string Quote(std::string_view v);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_MESSAGEQUOTE_H_
