// Texts of the -Check dump.
#ifndef VEK_ENGINE_XMLTEXT_H_
#define VEK_ENGINE_XMLTEXT_H_

#include <string>
#include <string_view>

#include "platform/VEKUnicodeString.h"

// Replaces, in place, & < > " ' by their five predefined entity references
// (the ampersand first, so inserted ampersands are not escaped again).
void EscapeXmlText(VEKUnicodeString& text);

namespace vek {

// A text of the record as the value of an XML attribute: escaped as
// EscapeXmlText does, converted to UTF-8 (bytes that are not valid UTF-8 are
// their Latin-1 characters), and every character that XML 1.0 forbids (C0
// controls other than tab, line feed and carriage return; U+FFFE, U+FFFF)
// replaced by U+FFFD; tab, line feed and carriage return as the character
// references &#9; &#10; &#13;, so that a parser gives them back (a literal
// one would reach it as a blank). Printable ASCII without the five special
// characters comes out unchanged.
std::string XmlAttributeText(std::string_view bytes);

// True when the UTF-8 form of bytes holds a character that XML 1.0 forbids.
bool HasXmlForbiddenChar(std::string_view bytes);

}  // namespace vek

#endif  // VEK_ENGINE_XMLTEXT_H_
