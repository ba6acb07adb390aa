// The texts of a record as XML: escaping, character references and the
// replacement of what XML cannot carry. Every writer of XML in the tools
// (the -Check dump, the text form) goes through here.
//
// Texts of a record are bytes. Valid UTF-8 stands as it is; a byte outside
// a valid sequence is its Latin-1 character. XML 1.0 forbids the C0 controls
// other than tab, line feed and carriage return, and U+FFFE and U+FFFF:
// where a text must be shown as text, those become U+FFFD.
#ifndef VEK_XML_XMLTEXT_H_
#define VEK_XML_XMLTEXT_H_

#include <string>
#include <string_view>

#include "platform/VEKOutput.h"
#include "platform/VEKUnicodeString.h"

// Replaces, in place, & < > " ' by their five predefined entity references
// (the ampersand first, so inserted ampersands are not escaped again).
void EscapeXmlText(VEKUnicodeString& text);

namespace vek {

// Appends bytes as the value of an XML attribute: the five special
// characters as their entity references; tab, line feed and carriage return
// as the character references &#9; &#10; &#13;, so that a parser gives them
// back (a literal one would reach it as a blank); bytes outside valid UTF-8
// as their Latin-1 characters; forbidden characters as U+FFFD. Printable
// ASCII without the five characters comes out unchanged, and so does any
// plain text (IsPlainText) but for the references.
void AppendAttributeText(std::string* out, std::string_view bytes);
void AppendAttributeText(TextBuffer* out, std::string_view bytes);
std::string XmlAttributeText(std::string_view bytes);

// Valid UTF-8 holding no character that XML 1.0 forbids: a text that an
// attribute gives back byte for byte. NUL is forbidden, so a text holding
// one is not plain.
bool IsPlainText(std::string_view bytes);

// Plain text holding no byte below 0x20 at all.
bool IsPrintableText(std::string_view bytes);

// True when the UTF-8 form of bytes holds a character that XML 1.0 forbids.
bool HasXmlForbiddenChar(std::string_view bytes);

// The text as a record's ident is shown: the bytes up to the first NUL, as
// UTF-8 by the rule above, forbidden characters as U+FFFD. Not escaped.
std::string DisplayText(std::string_view bytes);

}  // namespace vek

#endif  // VEK_XML_XMLTEXT_H_
