// Record files for tests, encoded straight from the byte layout in
// docs/record-format.md. Nothing here goes through VEKMarshal, so a test that
// compares the marshal's bytes with these catches faults on either side.
//
// Building blocks, smallest first:
//
//   Item      one typed data item (code and payload bytes)
//   EncodeItem         type:u8 length:varint payload
//   EncodeMemory       'M' 0x01 followed by already encoded items
//   EncodeBloc         one interaction: ident, path, event, data items
//   EncodeEndBloc      the end-of-transaction bloc ("CEOB" by default)
//   EncodeTransaction  a transaction block: blocs, then the end bloc
//   EncodeHeader       the 97-byte header block from its fields
//   EncodeFileItem     a block as a file item: code 1, length, bytes, CRC
//   RecordBuilder      a whole file: file header, header block, blocks,
//                      raw bytes for damage
//
// Example: a record with one transaction of one interaction.
//
//   vektest::RecordBuilder rec;
//   rec.Header().Transaction({{"I1", "Win/OK", "Activate",
//                              {vektest::IntItem(42)}}});
//   rec.WriteTo(dir / "one.rec");
//
// Damaged files: take Bytes() and cut or flip it, or add Raw() bytes where
// a block would go; ItemOffsets() tells where each file item starts.
#ifndef VEK_TESTS_SUPPORT_RECORDFIXTURE_H_
#define VEK_TESTS_SUPPORT_RECORDFIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vektest {

// One data item: its type code and payload as stored (little-endian).
struct Item {
  std::uint8_t code = 1;
  std::string payload;
};

Item CharItem(std::string_view text);    // code 1
Item ShortItem(std::int16_t v);          // code 2
Item IntItem(std::int32_t v);            // code 3
Item LongItem(std::int32_t v);           // code 4
Item UnsignedItem(std::uint32_t v);      // code 5
Item FloatItem(float v);                 // code 6
Item DoubleItem(double v);               // code 7
Item UCharItem(std::string_view bytes);  // code 8
Item UShortItem(std::uint16_t v);        // code 9
Item ULongItem(std::uint32_t v);         // code 10
// Any code with any payload (wrong widths, unknown codes, the 0x36 mark).
Item RawItem(std::uint8_t code, std::string_view payload);

// One captured interaction.
struct Interaction {
  std::string ident;
  std::string path;
  std::string event;
  std::vector<Item> data;
};

// The shortest LEB128 form of v.
std::string Varint(std::uint32_t v);
// Little-endian fixed widths.
std::string Fixed32(std::uint32_t v);

// type:u8 length:varint payload.
std::string EncodeItem(std::uint8_t code, std::string_view payload);
std::string EncodeItem(const Item& item);
// 'M' 0x01 followed by the already encoded items (concatenated).
std::string EncodeMemory(std::string_view encoded_items);
// Memory form of an interaction: ident, path, event (code 1), data items.
std::string EncodeBloc(const Interaction& interaction);
// Memory form holding only the ident item.
std::string EncodeEndBloc(std::string_view ident = "CEOB");
// Transaction block: each interaction as a code 1 bloc item, then the end
// bloc. Raw blocs can be given through EncodeBlocks.
std::string EncodeTransaction(const std::vector<Interaction>& interactions,
                              std::string_view end_ident = "CEOB");
// Memory form whose items are the given blocs, each as a code 1 item.
std::string EncodeBlocks(const std::vector<std::string>& blocs);

// The fields of a header block. The defaults give the header the system
// writes for 5 March 2021 14:07:09.
struct HeaderFields {
  std::string vendor = "QUILVERANTHOMIXEL";
  std::string tool = "RECORD";
  std::string version = "2";
  std::string date = "05/03/2021 14:07:09";
  // Two characters; empty means the lowercase hex of date.size().
  std::string date_length;
  std::string frame = DefaultFrame();

  static std::string DefaultFrame();  // '/', 50 blanks, '/'
};
// Fields side by side, no separators (97 bytes with the defaults).
std::string EncodeHeader(const HeaderFields& fields = {});

// The 8-byte file header: "VEKMSH" 0x01 'L'.
std::string FileHeader();
// CRC-32 (zlib) of bytes.
std::uint32_t Crc32(std::string_view bytes);
// A block as a file item: 01 length block crc32le.
std::string EncodeFileItem(std::string_view block);

// A record file built front to back.
class RecordBuilder {
 public:
  // Starts with the file header.
  RecordBuilder();

  // Leaves the file header out, for files that are not records.
  RecordBuilder& WithoutFileHeader();
  // Appends the header block, from fields or raw bytes.
  RecordBuilder& Header(const HeaderFields& fields = {});
  RecordBuilder& HeaderBytes(std::string_view block);
  // Appends one transaction block.
  RecordBuilder& Transaction(const std::vector<Interaction>& interactions,
                             std::string_view end_ident = "CEOB");
  // Appends any bytes as one well-formed block (file item with CRC).
  RecordBuilder& Block(std::string_view block);
  // Appends bytes as they are: broken items, stray bytes.
  RecordBuilder& Raw(std::string_view bytes);

  const std::string& Bytes() const { return bytes_; }
  // File offsets at which each file item added by Header, HeaderBytes,
  // Transaction or Block starts.
  const std::vector<std::size_t>& ItemOffsets() const { return offsets_; }
  // Writes Bytes() to path (replacing a file there). Throws on failure.
  void WriteTo(const std::string& path) const;

 private:
  std::string bytes_;
  std::vector<std::size_t> offsets_;
};

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_RECORDFIXTURE_H_
