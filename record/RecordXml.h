// The XML of records, in one writer: the document, the header, the
// transactions, the interactions and their data items, in the two forms the
// tools print.
//
//   -Check    the dump of a record as the record tools show it: texts up to
//             their first NUL, the values as the types print them;
//   exact     the text form (docs/text-form.md): the -Check document
//             wherever that loses nothing, and the forms that keep every
//             byte where it would (hexadecimal texts and values, exact
//             numbers, explicit transactions, raw blocks).
//
// Every function appends to a string without a formatted print per field;
// the caller writes the string out in large pieces.
#ifndef VEK_RECORD_RECORDXML_H_
#define VEK_RECORD_RECORDXML_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/HeaderForm.h"
#include "platform/VEKOutput.h"
#include "record/MemoryForm.h"

namespace vek {

// The version of the XML forms, in the Record element.
constexpr std::string_view kRecordVersion = "K7 1.0";

constexpr std::string_view kInteractionsStart = "<Interactions>\n";
constexpr std::string_view kInteractionsEnd = "</Interactions>\n";
constexpr std::string_view kRecordEnd = "</Record>\n";
constexpr std::string_view kDatasStart = "    <Datas>\n";
constexpr std::string_view kDatasEnd = "    </Datas>\n";
constexpr std::string_view kInteractionEnd = "  </Interaction>\n";

// The XML declaration and the Record start tag.
void AppendDocumentStart(std::string* out);
void AppendDocumentStart(TextBuffer* out);

// --- -Check --------------------------------------------------------------

// `  NAME="text"` and end: a header attribute, the text up to its first NUL.
void AppendCheckAttribute(TextBuffer* out, std::string_view name,
                          std::string_view text, std::string_view end);

// The opening lines of an Interaction element: ID, Path and, for every
// interaction of a transaction but its first, BLOC naming the first.
void AppendCheckInteractionStart(TextBuffer* out, std::string_view ident,
                                 std::string_view path, const std::string* bloc);

// The Event line that closes the start tag.
void AppendCheckEvent(TextBuffer* out, std::string_view event);

// The Data element of an item of any code.
void AppendCheckData(TextBuffer* out, int number, std::uint8_t code,
                     std::string_view payload);

// --- exact ---------------------------------------------------------------

// ` Code="N"` unless code is the block code 1.
void AppendCode(std::string* out, std::uint8_t code);

// `SEP LengthSize="N"` when the length of an item of payload_size bytes was
// written in length_size bytes, more than the shortest form.
void AppendLengthSize(std::string* out, std::string_view sep, int length_size,
                      std::size_t payload_size);

// A file item as its bytes: `OPEN[ Code="N"][ LengthSize="N"] Hex="..."/>`
// and the line end.
void AppendRawItem(std::string* out, std::string_view open, std::uint8_t code,
                   std::string_view payload, int length_size);

// The Source element of a standard header (the fields plain text).
void AppendExactSource(std::string* out, const HeaderFields& fields,
                       int length_size, std::size_t block_size);

// A whole Interaction element from its bloc's items (ident, path, event,
// then the data items), indented by indent; bloc is the BLOC text, the
// first interaction of the transaction as its ident shows (DisplayText),
// null for the first itself.
void AppendExactInteraction(std::string* out, std::string_view indent,
                            std::span<const MemoryItem> items,
                            const std::string_view* bloc);

// `<Transaction[ LengthSize="N"]>`, `</Transaction>`, `<End ID="..."/>`,
// `<Bloc[ Code="N"] Hex="..."/>`.
void AppendTransactionStart(std::string* out, int length_size, std::size_t block_size);
void AppendTransactionEnd(std::string* out);
void AppendEndBloc(std::string* out, std::string_view ident);
void AppendRawBloc(std::string* out, std::uint8_t code, std::string_view bytes);

}  // namespace vek

#endif  // VEK_RECORD_RECORDXML_H_
