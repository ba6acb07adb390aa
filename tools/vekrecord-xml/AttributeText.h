// Texts of the record (idents, paths, events, header fields, CHAR values) as
// XML attribute values in the text form.
//
// A text is printed as text only when it can come back byte for byte: valid
// UTF-8 without a character that XML 1.0 forbids. Otherwise the text form
// carries its bytes in hexadecimal.
#ifndef VEK_TOOLS_VEKRECORD_XML_ATTRIBUTETEXT_H_
#define VEK_TOOLS_VEKRECORD_XML_ATTRIBUTETEXT_H_

#include <string>
#include <string_view>

namespace vek::textform {

// Valid UTF-8 holding no character that XML 1.0 forbids (C0 controls other
// than tab, line feed and carriage return; U+FFFE, U+FFFF). NUL is a C0
// control, so a text holding one is not plain.
bool IsPlainText(std::string_view bytes);

// Plain text that holds no byte below 0x20 at all: the condition under which
// a CHAR value is shown as text rather than in hexadecimal.
bool IsPrintableText(std::string_view bytes);

// Appends plain text as an attribute value: the five XML special characters
// as their entity references, and tab, line feed and carriage return as
// character references, which an XML parser gives back unchanged (taken
// literally, attribute value normalisation would turn them into blanks).
void AppendAttributeText(std::string* out, std::string_view plain);

// The text as the record dump shows an ident: the bytes up to the first NUL,
// UTF-8 as it stands, any other byte as its Latin-1 character, a forbidden
// character as U+FFFD. Not escaped. The BLOC attribute names the first
// interaction of a transaction by this text.
std::string DisplayText(std::string_view bytes);

}  // namespace vek::textform

#endif  // VEK_TOOLS_VEKRECORD_XML_ATTRIBUTETEXT_H_
