/*
 * Builds sample record files in memory, from ordinary ones to ones with odd codes, lengths,
 * headers and texts, and pairs each with a name and pieces of XML text. Interactions are encoded
 * into a transaction, which becomes the payload of one block; Record puts such blocks behind a
 * header and returns the bytes. Where a block needs another code or a wider length, FileItem
 * frames it with its checksum and RecordBuilder::Raw takes the result. A fixture that starts with
 * Raw has to supply its own header block first.
 */
#include "tests/support/Fixtures.h"

#include <limits>

#include "tests/support/RecordFixture.h"

namespace vektest {

namespace {

// Bytes of a literal, NULs included.
template <std::size_t N>
std::string B(const char (&s)[N]) {
  // N counts the literal's closing NUL, which is dropped; B("I\0d") gives three bytes, where a
  // plain conversion from the literal would stop after the I.
  return std::string(s, N - 1);
}

// Writes the low half first, so 0x7FF8000000000001 becomes 01 00 00 00 00 00 F8 7F. Starting from
// the bits keeps a NaN's payload exact, which a trip through a double need not do.
std::string DoubleBits(std::uint64_t bits) {
  return Fixed32(static_cast<std::uint32_t>(bits)) +
         Fixed32(static_cast<std::uint32_t>(bits >> 32));
}

// Puts no separator between the parts. date_field carries its own length, two hex digits before
// the text, or is empty for a header that has no date field at all.
std::string Header(std::string_view version, std::string_view date_field) {
  return "QUILVERANTHOMIXELRECORD" + std::string(version) +
         std::string(date_field) + HeaderFields::DefaultFrame();
}

// Blocks go in as given, without a check of their contents, so callers can pass malformed payloads
// and a header that is none.
std::string Record(std::string_view header, const std::vector<std::string>& blocks) {
  RecordBuilder r;
  r.HeaderBytes(header);
  for (const std::string& b : blocks) r.Block(b);
  return r.Bytes();
}

std::string Txn(const std::vector<Interaction>& interactions) {
  return EncodeTransaction(interactions);
}

}  // namespace

// The checksum covers the code and the length as well as the payload, so it has to be computed
// over the finished item.
std::string FileItem(std::uint8_t code, std::string_view payload) {
  const std::string item = EncodeItem(code, payload);
  return item + Fixed32(Crc32(item));
}

// Writes the length in length_size bytes, seven bits in each, lowest first, padding with
// continuation bytes. A payload of 5 with length_size 5 gives 85 80 80 80 00. The size must fit:
// the last byte takes what is left without a mask, so two bytes hold at most 16383.
std::string FileItem(std::uint8_t code, std::string_view payload,
                     std::size_t length_size) {
  std::string item(1, static_cast<char>(code));
  auto v = static_cast<std::uint32_t>(payload.size());
  for (std::size_t i = 0; i + 1 < length_size; ++i) {
    item.push_back(static_cast<char>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  item.push_back(static_cast<char>(v));
  item += payload;
  return item + Fixed32(Crc32(item));
}

std::vector<Fixture> FixtureRecords() {
  using L32 = std::numeric_limits<std::int32_t>;
  // Shared by the fixtures whose oddity lies after the header; those about the header build their
  // own.
  const std::string std_header = EncodeHeader();
  std::vector<Fixture> f;

  // The unsigned value is the largest of 32 bits, which would read as -1 if it were taken as
  // signed. The second interaction has no items, and a second transaction follows.
  f.push_back({"EveryType",
               Record(std_header,
                      {Txn({{"I1", "Dialog/Name", "Changed",
                             {CharItem("Jane Doe"), ShortItem(-2), IntItem(42),
                              LongItem(-7), UnsignedItem(4294967295u),
                              FloatItem(0.1f), DoubleItem(0.1), UCharItem("AB"),
                              UShortItem(65535), ULongItem(7)}},
                            {"I2", "Dialog/OK", "Push", {}}}),
                       Txn({{"I3", "Dialog", "Close", {}}})}),
               {"Type=\"UNSIGNED\" Value=\"4294967295\"", "BLOC=\"I1\""}, 0, true, true});

  // The ends of the integer ranges, and empty texts: an empty CHAR stays a plain value, while an
  // empty UCHAR is still marked as BIN.
  f.push_back({"Extremes",
               Record(std_header,
                      {Txn({{"X", "P", "E",
                             {ShortItem(-32768), ShortItem(32767), IntItem(L32::min()),
                              LongItem(L32::max()), UnsignedItem(0), UShortItem(0),
                              ULongItem(4294967295u), CharItem(""), UCharItem("")}}})}),
               {"Value=\"-2147483648\"", "Type=\"CHAR\" Value=\"\"",
                "Type=\"UCHAR\" Value=\"\" Format=\"BIN\""}, 3, true, true});

  // Payloads too short or too long for their type. They have no number to show, so the text gives
  // the bytes: the three-byte INT appears as 2A0000, and the empty FLOAT as an empty BIN value.
  f.push_back({"OddLengths",
               Record(std_header,
                      {Txn({{"X", "P", "E",
                             {RawItem(3, B("\x2A\x00\x00")), RawItem(2, "\x01"),
                              RawItem(7, B("\x00\x00\x80\x3F")), RawItem(4, "12345678"),
                              RawItem(10, "\xFF\xFF"), RawItem(6, ""), RawItem(9, "abc"),
                              RawItem(5, "")}}})}),
               {"Type=\"INT\" Value=\"2A0000\" Format=\"BIN\"",
                "Type=\"FLOAT\" Value=\"\" Format=\"BIN\""}, 3, true, true});

  f.push_back({"UnknownCodes",
               Record(std_header,
                      {Txn({{"X", "P", "E",
                             {RawItem(0, "zero"), RawItem(11, "\x0A\x0B"),
                              RawItem(0x36, "FINQWZ  "), RawItem(255, ""),
                              CharItem("after the mark")}}})}),
               {"Type=\"???\" Code=\"11\" Value=\"0A0B\" Format=\"BIN\"",
                "Code=\"54\""}, 3, false, true});

  // Text that XML can carry is escaped; the rest goes to hex. The Latin-1 bytes E9 and E8 are not
  // valid UTF-8 here, and U+FFFE, NUL and 01 are not XML characters, so IDHex, PathHex and
  // EventHex take over. The two kinds of field differ: a newline in an event becomes &#10;, but a
  // tab in a CHAR value turns the whole value into BIN.
  f.push_back({"Texts",
               Record(std_header,
                      {Txn({{"a<b&\"'>", "Win/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC", "Ev\nent",
                             {CharItem("caf\xC3\xA9 \xF0\x9F\x98\x80"),
                              CharItem("tab\there"), CharItem(B("abc\0")),
                              CharItem("\xE9t\xE9"), CharItem("\xEF\xBF\xBF"),
                              CharItem("a\rb")}},
                            {"\xE9l\xE8ve", "\xEF\xBF\xBE", "E\x01",
                             {CharItem("<&>")}},
                            {B("I\0d"), "P", "E", {}}})}),
               {"ID=\"a&lt;b&amp;&quot;&apos;&gt;\"", "Event=\"Ev&#10;ent\"",
                "IDHex=\"E96CE87665\"", "PathHex=\"EFBFBE\"", "EventHex=\"4501\"",
                "BLOC=\"a&lt;b&amp;&quot;&apos;&gt;\"", "IDHex=\"490064\"",
                "Value=\"7461620968657265\" Format=\"BIN\"",
                "Value=\"61626300\" Format=\"BIN\"",
                "Value=\"caf\xC3\xA9 \xF0\x9F\x98\x80\""}, 0, true, true});

  // Values where a decimal form could lose bits. Minus zero keeps its sign, and 0.1 + 0.2 needs 17
  // digits to come back the same. Infinities and NaNs are shown as bytes, low byte first:
  // 0x7FC00000 as 0000C07F. The NaNs are given as raw bits so that their payloads stay exact.
  f.push_back({"Reals",
               Record(std_header,
                      {Txn({{"X", "P", "E",
                             {FloatItem(-0.0f), FloatItem(std::numeric_limits<float>::infinity()),
                              FloatItem(-std::numeric_limits<float>::infinity()),
                              FloatItem(std::numeric_limits<float>::denorm_min()),
                              FloatItem(std::numeric_limits<float>::max()),
                              FloatItem(16777215.0f), FloatItem(0.30000001f),
                              RawItem(6, Fixed32(0x7FC00000)), RawItem(6, Fixed32(0xFF800001)),
                              DoubleItem(1.0 / 3.0), DoubleItem(-0.0),
                              DoubleItem(std::numeric_limits<double>::denorm_min()),
                              DoubleItem(0.1 + 0.2),
                              RawItem(7, DoubleBits(0x7FF8000000000001ull))}}})}),
               {"Type=\"FLOAT\" Value=\"-0\"", "Type=\"FLOAT\" Value=\"0000807F\" Format=\"BIN\"",
                "Value=\"0000C07F\" Format=\"BIN\"", "Value=\"0.30000000000000004\""}, 0, false, true});

  // Each EncodeBlocks call is one block and so one transaction, whether or not its end bloc is
  // present, last or of the usual form. CEOBX still counts as an end and keeps its ID in the text.
  // CEOBZ begins the same way but has a path and an event like an interaction.
  f.push_back({"Transactions",
               Record(std_header,
                      {EncodeBlocks({EncodeBloc({"I1", "P", "E", {}}),
                                     EncodeBloc({"I2", "P", "E", {}})}),  // no end bloc
                       EncodeBlocks({EncodeEndBloc()}),                   // end bloc alone
                       Txn({{"I3", "P", "E", {}}}),
                       EncodeBlocks({EncodeBloc({"I4", "P", "E", {}}), EncodeEndBloc("CEOBX")}),
                       EncodeBlocks({EncodeBloc({"I5", "P", "E", {}}), EncodeEndBloc(),
                                     EncodeBloc({"I6", "P", "E", {}})}),  // bloc after the end
                       EncodeBlocks({EncodeMemory(EncodeItem(1, "CEOB") + EncodeItem(3, "1234")),
                                     EncodeEndBloc("CEOB\x01")}),
                       EncodeBlocks({EncodeBloc({"CEOBZ", "P", "E", {}}), EncodeEndBloc()})}),
               {"<End ID=\"CEOBX\"/>", "<Transaction>\n    <End ID=\"CEOB\"/>"}, 3, true, false});

  f.push_back({"RawBlocsAndBlocks",
               [] {
                 // The builder's calls are needed one by one here, so a lambda, called on the
                 // spot, makes the bytes.
                 RecordBuilder r;
                 r.Header();
                 // A sound transaction under code 2 instead of 1: the code alone makes it a Block
                 // shown in hex.
                 r.Raw(FileItem(2, EncodeTransaction({{"I", "P", "E", {}}})));
                 r.Block("not a memory form");
                 // A memory form without items is just its two header bytes, 4D 01.
                 r.Block(EncodeMemory(""));
                 // The length 2 is written as 82 00, one byte more than it needs.
                 r.Block(EncodeMemory(EncodeItem(1, "ab") + B("\x01\x82\x00xy")));  // long varint
                 // One block with a different fault in each bloc: code 5, no memory header, an ID
                 // and path without an event, an ID item of code 8, and no bytes at all. The end
                 // bloc is sound, so the block itself still reads as a transaction.
                 r.Block(EncodeMemory(EncodeItem(5, EncodeBloc({"I", "P", "E", {}})) +
                                      EncodeItem(1, "no memory header") +
                                      EncodeItem(1, EncodeMemory(EncodeItem(1, "I") +
                                                                 EncodeItem(1, "P"))) +
                                      EncodeItem(1, EncodeMemory(EncodeItem(8, "I") +
                                                                 EncodeItem(1, "P") +
                                                                 EncodeItem(1, "E"))) +
                                      EncodeItem(1, "") +
                                      EncodeItem(1, EncodeEndBloc())));
                 // Six letters without the two blanks that follow them elsewhere.
                 r.Block("FINQWZ");        // the record stream ends here
                 r.Block("12345678");      // and at any 8-byte block
                 // Lies behind the end of the stream, yet belongs to the file's bytes.
                 r.Transaction({{"late", "P", "E", {}}});
                 return r.Bytes();
               }(),
               {"<Block Code=\"2\" Hex=", "<Block Hex=\"4D01\"/>", "<Bloc Code=\"5\" Hex=",
                "<Bloc Hex=\"\"/>", "<Block Hex=\"46494E51575A\"/>"}, 1, true, false});

  // Block lengths in a longer form than the shortest, which the reader
  // accepts: each block, whatever form it is shown in, keeps its length's
  // width.
  f.push_back({"LongBlockLengths",
               [&] {
                 // Takes the transaction's length past 127, so that its shortest form already has
                 // two bytes and the three given are one too many rather than two.
                 const std::string big_bloc(200, 'x');
                 RecordBuilder r;
                 r.Raw(FileItem(1, std_header, 2));
                 r.Raw(FileItem(1, Txn({{"I1", "P", "E", {IntItem(1)}}}), 3));
                 r.Raw(FileItem(1, Txn({{"I2", "P", "E", {CharItem(big_bloc)}}}), 3));
                 r.Raw(FileItem(1, EncodeBlocks({EncodeBloc({"I3", "P", "E", {}})}), 4));
                 // Has the shortest length, as the builder writes it. With nothing to note about
                 // the block, its interaction appears without a Transaction element around it.
                 r.Transaction({{"I4", "P", "E", {}}});
                 // Not a transaction, so the width goes on the Block element, next to the code.
                 r.Raw(FileItem(7, "hello", 5));
                 r.Raw(FileItem(1, "FINQWZ  ", 2));
                 // Behind the end mark, and still shown as a transaction with its width.
                 r.Raw(FileItem(1, Txn({{"late", "P", "E", {}}}), 5));
                 return r.Bytes();
               }(),
               {"Date=\"05/03/2021 14:07:09\"\n  LengthSize=\"2\">\n</Source>",
                "<Transaction LengthSize=\"3\">\n    <Interaction\n      ID=\"I1\"",
                "<Transaction LengthSize=\"4\">\n    <Interaction\n      ID=\"I3\"",
                "  <Interaction\n    ID=\"I4\"",
                "<Block Code=\"7\" LengthSize=\"5\" Hex=\"68656C6C6F\"/>",
                "<Block LengthSize=\"2\" Hex=\"46494E51575A2020\"/>",
                "<Transaction LengthSize=\"5\">"}, 3, true, false});
  f.push_back({"LongHeaderLength",
               [] {
                 // The first block is shown as Header even when neither its code nor its contents
                 // are a header's; code, width and bytes are all kept.
                 RecordBuilder r;
                 r.Raw(FileItem(3, "abc", 5));
                 return r.Bytes();
               }(),
               {"<Header Code=\"3\" LengthSize=\"5\" Hex=\"616263\"/>"}, 3, true, true});
  // Lengths in a long form inside a block: the bloc, or the block, is
  // shown as its bytes.
  f.push_back({"LongLengthsInsideBlocks",
               Record(std_header,
                      {EncodeBlocks({EncodeMemory(B("\x01\x82\x00I1") + EncodeItem(1, "P") +
                                                  EncodeItem(1, "E")),
                                     EncodeEndBloc()}),
                       EncodeMemory(B("\x01\x88\x80\x00") + EncodeEndBloc())}),
               {"<Bloc Hex=\"4D010182004931010150010145\"/>", "<End ID=\"CEOB\"/>",
                "<Block Hex=\"4D0101888000"}, 0, true, false});

  // Version 1 has no date field, not even a length of zero; the text gives an empty Date.
  f.push_back({"Version1Header", Record(Header("1", ""), {Txn({{"I", "P", "E", {}}})}),
               {"Version=\"1\"\n  Date=\"\">"}, 0, true, true});
  // The length is in hex: 1a is 26, the number of characters in this date.
  f.push_back({"LongDate", Record(Header("2", "1a" + std::string("2021-03-05 14:07:09 UTC+01")),
                                  {}),
               {"Date=\"2021-03-05 14:07:09 UTC+01\""}, 0, true, true});
  // Here the date field is present with length 00, and the text shows the same empty Date as for
  // version 1.
  f.push_back({"EmptyDate", Record(Header("7", "00"), {}), {"Version=\"7\"\n  Date=\"\">"}, 3, true, true});
  // The field is well formed, 13 in hex being 19 characters, but a version 1 header takes none, so
  // the header falls back to hex.
  f.push_back({"Version1WithDate", Record(Header("1", "13" + std::string(19, 'd')), {}),
               {"<Header Hex="}, 0, true, true});
  // 0A is ten and ten characters follow; the capital A alone sends the header to hex, since
  // writing the length back in small letters would change the bytes.
  f.push_back({"UpperCaseDateLength", Record(Header("2", "0A0123456789"), {}), {"<Header Hex="}, 0, true, true});
  // A version that is not a digit sends the header to hex, though the empty date field is in
  // order.
  f.push_back({"NonDigitVersion", Record(Header("X", "00"), {}), {"<Header Hex="}, 3, true, true});
  f.push_back({"ShortHeader", Record("abc", {Txn({{"I", "P", "E", {}}})}),
               {"<Header Hex=\"616263\"/>"}, 3, true, true});
  // One byte of the leading text, C9 in place of L, is enough for the hex form. The 200 is version
  // 2 followed by a date length of 00.
  f.push_back({"Latin1Vendor", Record("QUILVERANTHOMIXE\xC9RECORD200" + HeaderFields::DefaultFrame(), {}),
               {"<Header Hex="}, 0, false, true});
  // The header's contents are sound; its code 3 instead of 1 is what puts it in hex.
  f.push_back({"HeaderCode", [] {
                 RecordBuilder r;
                 r.Raw(FileItem(3, EncodeHeader()));
                 return r.Bytes();
               }(),
               {"<Header Code=\"3\" Hex="}, 0, true, true});
  // A header with no blocks after it still gets an Interactions element, an empty one.
  f.push_back({"HeaderOnly", Record(std_header, {}), {"<Interactions>\n</Interactions>"}, 0, true, true});
  // Without even a header block, the Record element stays empty and has no Interactions.
  f.push_back({"NoBlockAtAll", FileHeader(), {"<Record Version=\"K7 1.0\">\n</Record>\n"}, 0, false, false});
  // Empty ID, path and event are written as empty attributes, not left out.
  f.push_back({"EmptyTexts", Record(std_header, {Txn({{"", "", "", {}}})}),
               {"ID=\"\"\n    Path=\"\""}, 1, true, false});
  // Structural oddities of the walk.
  f.push_back({"EndIdentVariantsAndEmptyTransaction", [] {
                 RecordBuilder r;
                 // CEO stops one letter short of the end bloc's ID, so it has to stay an
                 // interaction, while CEOBX closes the same transaction. The last transaction has
                 // no interactions.
                 r.Header()
                     .Transaction({{"I1", "Dlg/Name", "Activate", {CharItem("Smith"), IntItem(42)}},
                                   {"I2", "Dlg/OK", "Push", {}}})
                     .Transaction({{"CEO", "Dlg", "Close", {}}}, "CEOBX")
                     .Transaction({});
                 return r.Bytes();
               }(),
               {"ID=\"CEO\""}, 0, true, true});
  f.push_back({"ItemsNotOfTheirTypesWidth", [] {
                 const float nan = std::numeric_limits<float>::quiet_NaN();
                 RecordBuilder r;
                 // The explicit lengths keep the NULs inside the texts. "\xFF" "AB" is split
                 // because A and B would otherwise be read as more hex digits. The eight-byte item
                 // of code 4 is twice the usual width, the other raw items miss theirs, and the
                 // end mark's letters are here mere data with another item behind them.
                 r.Header().Transaction(
                     {{"I1", "P", "E",
                       {CharItem(std::string("abc\0", 4)), CharItem(std::string("a\0b\0", 4)),
                        UCharItem(std::string("\0\x01\xFF" "AB", 5)), RawItem(3, "\x01\x02\x03"),
                        RawItem(4, std::string("\x01\0\0\0\x02\0\0\0", 8)), RawItem(10, "\x05"),
                        RawItem(2, "\x01\x02\x03"), RawItem(6, std::string(5, '\x01')),
                        RawItem(7, std::string(3, '\x02')), RawItem(9, "\x07"), FloatItem(nan),
                        CharItem("FINQWZ  "), IntItem(9)}}});
                 return r.Bytes();
               }(),
               {}, 0, true, true});
  f.push_back({"UnknownCodesOnly", [] {
                 RecordBuilder r;
                 // The known item comes last, so a reader that loses its place in the unknown ones
                 // gets it wrong.
                 r.Header().Transaction({{"I1", "P", "E",
                                          {RawItem(11, "zz"), RawItem(0x36, "mark"),
                                           RawItem(200, "\x01"), IntItem(1)}}});
                 return r.Bytes();
               }(),
               {}, 0, false, true});
  f.push_back({"ItemsOfLengthZero", [] {
                 RecordBuilder r;
                 // Zero-length items of a number and of both text types, again with an ordinary
                 // item behind them.
                 r.Header().Transaction(
                     {{"I1", "P", "E", {RawItem(2, ""), CharItem(""), UCharItem(""), IntItem(1)}}});
                 return r.Bytes();
               }(),
               {}, 3, true, true});
  f.push_back({"NoEndOfTransactionBloc", [] {
                 RecordBuilder r;
                 // The first block lacks its end bloc; the complete transaction after it shows
                 // whether the two are kept apart.
                 r.Header()
                     .Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {IntItem(1)}})}))
                     .Transaction({{"I2", "Q", "F", {}}});
                 return r.Bytes();
               }(),
               {}, 3, true, true});
  f.push_back({"EndMarkerAsABloc", [] {
                 RecordBuilder r;
                 // The end mark stands as a bloc inside a block, not as a block of its own, and
                 // takes the place of the end bloc.
                 r.Header().Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {}}), "FINQWZ  "}));
                 return r.Bytes();
               }(),
               {}, 3, true, false});
  f.push_back({"TextsToEscapeAndConvert", [] {
                 RecordBuilder r;
                 // Both kinds of quote, markup characters and a euro sign in valid UTF-8, then a
                 // Latin-1 path and an event ending in U+FFFF, which XML does not allow.
                 r.Header().Transaction({{"I1", "Win/caf\xC3\xA9 <&>", "say \"hi\" 'x'",
                                          {CharItem("\xE2\x82\xAC 5 & <b>")}},
                                         {"Id\"2'", "Win/\xE9t\xE9", "x\xEF\xBF\xBF", {}}});
                 return r.Bytes();
               }(),
               {}, 0, true, true});
  return f;
}

}  // namespace vektest
