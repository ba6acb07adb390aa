/*
 * Builds record bytes from the inside out: the result of each encoder becomes payload for the
 * next, from item to memory form to block to file item. Lengths and checksums are taken from the
 * bytes given, whose meaning is not checked. RecordBuilder appends the finished pieces to one
 * string and notes where each file item starts.
 */
#include "tests/support/RecordFixture.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vektest {
namespace {

// Shifts give the same order on any host; 0x1234 becomes 34 12.
template <typename U>
std::string LittleEndian(U v) {
  std::string out;
  for (std::size_t i = 0; i < sizeof(U); ++i)
    out.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace

Item CharItem(std::string_view text) { return {1, std::string(text)}; }
// The unsigned cast keeps the two's complement bits: -2 is 0xFFFE, stored as FE FF.
Item ShortItem(std::int16_t v) { return {2, LittleEndian(static_cast<std::uint16_t>(v))}; }
Item IntItem(std::int32_t v) { return {3, LittleEndian(static_cast<std::uint32_t>(v))}; }
Item LongItem(std::int32_t v) { return {4, LittleEndian(static_cast<std::uint32_t>(v))}; }
Item UnsignedItem(std::uint32_t v) { return {5, LittleEndian(v)}; }
Item FloatItem(float v) {
  std::uint32_t bits;
  // Copies the bit pattern, where a cast would convert the value to a whole number: 1.0f is
  // 0x3F800000, stored as 00 00 80 3F.
  std::memcpy(&bits, &v, sizeof bits);
  return {6, LittleEndian(bits)};
}
Item DoubleItem(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return {7, LittleEndian(bits)};
}
Item UCharItem(std::string_view bytes) { return {8, std::string(bytes)}; }
Item UShortItem(std::uint16_t v) { return {9, LittleEndian(v)}; }
Item ULongItem(std::uint32_t v) { return {10, LittleEndian(v)}; }
Item RawItem(std::uint8_t code, std::string_view payload) {
  return {code, std::string(payload)};
}

std::string Varint(std::uint32_t v) {
  std::string out;
  // Low seven bits go first, with the top bit set while more follow: 300 gives AC 02, and 0 gives
  // a single 00.
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
  return out;
}

std::string Fixed32(std::uint32_t v) { return LittleEndian(v); }

std::string EncodeItem(std::uint8_t code, std::string_view payload) {
  std::string out(1, static_cast<char>(code));
  out += Varint(static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string EncodeItem(const Item& item) {
  return EncodeItem(item.code, item.payload);
}

std::string EncodeMemory(std::string_view encoded_items) {
  std::string out("\x4D\x01", 2);
  out.append(encoded_items);
  return out;
}

std::string EncodeBloc(const Interaction& interaction) {
  // These three items are written even when empty, as 01 00, so data always starts at the fourth.
  std::string items = EncodeItem(1, interaction.ident) +
                      EncodeItem(1, interaction.path) +
                      EncodeItem(1, interaction.event);
  for (const Item& item : interaction.data) items += EncodeItem(item);
  return EncodeMemory(items);
}

std::string EncodeEndBloc(std::string_view ident) {
  return EncodeMemory(EncodeItem(1, ident));
}

std::string EncodeBlocks(const std::vector<std::string>& blocs) {
  std::string items;
  for (const std::string& bloc : blocs) items += EncodeItem(1, bloc);
  return EncodeMemory(items);
}

std::string EncodeTransaction(const std::vector<Interaction>& interactions,
                              std::string_view end_ident) {
  std::vector<std::string> blocs;
  for (const Interaction& i : interactions) blocs.push_back(EncodeBloc(i));
  // Added even without interactions, so a block holds at least this bloc.
  blocs.push_back(EncodeEndBloc(end_ident));
  return EncodeBlocks(blocs);
}

std::string HeaderFields::DefaultFrame() {
  return "/" + std::string(50, ' ') + "/";
}

std::string EncodeHeader(const HeaderFields& f) {
  std::string length = f.date_length;
  if (length.empty()) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(f.date.size()));
    // Only two digits are kept, enough for dates up to 255 characters; the default 19 gives "13".
    length.assign(hex, 2);
  }
  return f.vendor + f.tool + f.version + length + f.date + f.frame;
}

std::string FileHeader() { return std::string("VEKMSH\x01L", 8); }

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size())));
}

std::string EncodeFileItem(std::string_view block) {
  std::string item = EncodeItem(1, block);
  // The checksum covers the code and length bytes as well as the block.
  return item + Fixed32(Crc32(item));
}

RecordBuilder::RecordBuilder() : bytes_(FileHeader()) {}

RecordBuilder& RecordBuilder::WithoutFileHeader() {
  if (bytes_.compare(0, 8, FileHeader()) == 0) {
    bytes_.erase(0, 8);
    // Blocks may already have been added, so their offsets move back by the 8 bytes removed.
    for (std::size_t& o : offsets_) o -= 8;
  }
  return *this;
}

RecordBuilder& RecordBuilder::Header(const HeaderFields& fields) {
  return Block(EncodeHeader(fields));
}

RecordBuilder& RecordBuilder::HeaderBytes(std::string_view block) {
  return Block(block);
}

RecordBuilder& RecordBuilder::Transaction(
    const std::vector<Interaction>& interactions, std::string_view end_ident) {
  return Block(EncodeTransaction(interactions, end_ident));
}

RecordBuilder& RecordBuilder::Block(std::string_view block) {
  // Taken before the append, so it points at the item's code byte; a block straight after the file
  // header gets 8.
  offsets_.push_back(bytes_.size());
  bytes_ += EncodeFileItem(block);
  return *this;
}

RecordBuilder& RecordBuilder::Raw(std::string_view bytes) {
  // Raw bytes get no offset of their own but move those of later items.
  bytes_.append(bytes);
  return *this;
}

void RecordBuilder::WriteTo(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
  // fclose stands first so that it runs after a short write too, and its flush can still fail.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace vektest
