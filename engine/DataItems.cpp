/*
 * Walks the data items of one interaction, shows them as the output mode asks, lets the data
 * changes replace them and writes the rest unchanged to the interaction's archive. Two readers
 * move in step: bloc yields length, type and payload, while bloc_bytes tells whether the item
 * still belongs to the bloc. The payload travels as raw bytes from the read to the write; the As
 * helpers decode numbers for display alone. WalkerState brings in the tool and output mode and
 * takes back the deleted and matched flags, and the return value tells the caller how the loop
 * ended.
 */
#include "engine/DataItems.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "run/RunOutcome.h"
#include "engine/ConsoleOutput.h"
#include "engine/DataChanges.h"
#include "engine/ToolVariables.h"
#include "xml/XmlText.h"
#include "platform/RecordFormat.h"
#include "platform/VEKTrace.h"
#include "platform/VEKUnicodeString.h"
#include "record/ErrorFrame.h"

namespace fmt = vek::format;

namespace vek {
namespace {

constexpr int kTraceLevel = 5;

// The arguments are evaluated only while the trace is on, so they must have no side effects the
// loop relies on. The do/while makes the macro one statement, usable in an unbraced if.
#define ITEM_TRACE(...)                                   \
  do {                                                    \
    if (TraceOn()) traprint(TraceHandle, kTraceLevel, __VA_ARGS__); \
  } while (0)

// The first width bytes of the payload as a little-endian number; bytes the
// item does not have read as 0.
std::uint64_t LittleEndian(std::string_view bytes, std::size_t width) {
  // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // higher bytes. The bytes 2C 01 read with width 2 give 0x2C + 0x01 * 256 = 300; a lone 2C gives
  // 44. The width must not exceed 8, the size of the result.
  std::uint64_t v = 0;
  const std::size_t n = bytes.size() < width ? bytes.size() : width;
  for (std::size_t i = 0; i < n; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return v;
}

// The signed type comes from the final cast: FF FF is 65535 as a number and -1 as a short.
std::int16_t AsShort(std::string_view b) {
  return static_cast<std::int16_t>(LittleEndian(b, 2));
}
std::uint16_t AsUShort(std::string_view b) {
  return static_cast<std::uint16_t>(LittleEndian(b, 2));
}
std::int32_t AsInt(std::string_view b) {
  return static_cast<std::int32_t>(LittleEndian(b, 4));
}
std::uint32_t AsUInt(std::string_view b) {
  return static_cast<std::uint32_t>(LittleEndian(b, 4));
}
// The four bytes are taken as the bit pattern of the float, not as a number to convert; memcpy
// does this without breaking the aliasing rules.
float AsFloat(std::string_view b) {
  const auto bits = static_cast<std::uint32_t>(LittleEndian(b, 4));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double AsDouble(std::string_view b) {
  const std::uint64_t bits = LittleEndian(b, 8);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// The result serves as the format string of a trace call whose one argument is the item's length,
// so each text needs exactly one %d. The number traced is therefore the length, not the value.
const char* WriteTrace(int code) {
  switch (code) {
    case fmt::kChar: return "Ecriture d'un char = %d\n";
    case fmt::kShort: return "Ecriture d'un short = %d\n";
    case fmt::kInt: return "Ecriture d'un int = %d\n";
    case fmt::kLong: return "Ecriture d'un long = %d\n";
    case fmt::kUnsigned: return "Ecriture d'un unsigned = %d\n";
    case fmt::kFloat: return "Ecriture d'un float = %d\n";
    case fmt::kDouble: return "Ecriture d'un double = %d\n";
    case fmt::kUChar: return "Ecriture d'un unsigned char= %d\n";
    case fmt::kUShort: return "Ecriture d'un unsigned short = %d\n";
    case fmt::kULong: return "Ecriture d'un unsigned long = %d\n";
  }
  return "";
}

const char* ConsoleLabel(int code) {
  switch (code) {
    case fmt::kChar: return " Type=CHAR Value=";
    case fmt::kShort: return " Type=SHORT Value=";
    case fmt::kInt: return " Type=INT Value=";
    case fmt::kLong: return " Type=LONG Value=";
    case fmt::kUnsigned: return " Type=unsigned Value=";
    case fmt::kFloat: return " Type=FLOAT Value=";
    case fmt::kDouble: return " Type=DOUBLE Value=";
    case fmt::kUChar: return " Type=UCHAR Value=";
    case fmt::kUShort: return " Type=USHORT Value=";
    case fmt::kULong: return " Type=ULONG Value=";
  }
  return "";
}

// The value of a console line, and the old value after a change.
std::string ConsoleValue(int code, std::string_view b, bool old_value) {
  // INT and LONG share the signed 4-byte decoding, unsigned and ULONG the unsigned one, so FF FF
  // FF FF shows as -1 for the first pair and 4294967295 for the second. Texts stop at the first
  // NUL.
  switch (code) {
    case fmt::kChar: return std::string(UpToNul(b));
    case fmt::kShort: return Decimal(AsShort(b));
    case fmt::kInt:
    case fmt::kLong: return Decimal(AsInt(b));
    case fmt::kUnsigned:
    case fmt::kULong: return Decimal(AsUInt(b));
    case fmt::kFloat: return GeneralFloat(AsFloat(b));
    case fmt::kDouble: return GeneralFloat(AsDouble(b));
    case fmt::kUChar:
      // The old value of a UCHAR item is its first byte alone.
      if (old_value) return std::string(b.substr(0, b.empty() ? 0 : 1));
      return std::string(UpToNul(b));
    case fmt::kUShort: return Decimal(AsUShort(b));
  }
  return {};
}

// The string grows once by two digits a byte and is then filled in place; the pointer is taken
// after the resize because that may move the buffer. The bytes 4A 0F append "4A0F".
void AppendHex(std::string* out, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = out->size();
  out->resize(at + 2 * bytes.size());
  char* d = out->data() + at;
  for (unsigned char c : bytes) {
    *d++ = kDigits[c >> 4];
    *d++ = kDigits[c & 0x0F];
  }
}

// Tab and line feed count as control bytes too. Looping over unsigned char keeps the bytes of
// multi-byte UTF-8 characters, 0x80 and up, from comparing as negative and so as control bytes.
bool HasControlByte(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20) return true;
  return false;
}

// The dump's Data element of an item of code 1 to 10.
void PrintXmlLine(int code, int number, std::string_view b) {
  std::string line;
  char buf[512];
  int n = 0;
  switch (code) {
    case fmt::kChar: {
      // Escaped UTF-8 text; a text holding a control character or a
      // character XML cannot carry shows all the item's bytes in hex.
      const std::string_view text = UpToNul(b);
      // CHAR and UCHAR lines grow with the item, so buf holds just their opening and the rest is
      // built in line; the other types fit in buf and share the print at the end.
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"CHAR\" Value=\"", number);
      line.assign(buf, static_cast<std::size_t>(n));
      // An item that is empty or starts with a NUL has no text and gets an empty Value, whatever
      // follows the NUL.
      if (!text.empty() && (HasControlByte(text) || HasXmlForbiddenChar(text))) {
        // The hex covers b and not text, so the NUL and the bytes behind it show as well: "A",
        // tab, "B", NUL becomes 41094200.
        AppendHex(&line, b);
        // The quote here closes Value and leaves Format open on purpose: the common ending below
        // supplies the closing quote for either branch.
        line += "\" Format=\"BIN";
      } else {
        line += XmlAttributeText(text);
      }
      line += "\"/>\n";
      PrintRaw(line);
      return;
    }
    case fmt::kUChar:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"UCHAR\" Value=\"", number);
      line.assign(buf, static_cast<std::size_t>(n));
      AppendHex(&line, b);
      line += "\" Format=\"BIN\"/>\n";
      PrintRaw(line);
      return;
    case fmt::kFloat: {
      // The value is first formatted as text to look for NAN; a match is written as 0. Otherwise
      // %.7g keeps to the digits a float can hold, so 0.1f shows as 0.1 and not 0.100000001.
      const double v = AsFloat(b);
      VEKUnicodeString shown;
      shown.BuildFromNum(v, "%g");
      if (shown.SearchSubString(VEKUnicodeString("NAN"), 0, 1) >= 0)
        n = std::snprintf(buf, sizeof buf,
                          "      <Data Num=\"%d\" Type=\"FLOAT\" Value=\"0\"/>\n",
                          number);
      else
        n = std::snprintf(buf, sizeof buf,
                          "      <Data Num=\"%d\" Type=\"FLOAT\" Value=\"%.7g\"/>\n",
                          number, v);
      break;
    }
    case fmt::kShort:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"SHORT\" Value=\"%d\"/>\n",
                        number, static_cast<int>(AsShort(b)));
      break;
    case fmt::kInt:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"INT\" Value=\"%d\"/>\n",
                        number, static_cast<int>(AsInt(b)));
      break;
    case fmt::kLong:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"LONG\" Value=\"%d\"/>\n",
                        number, static_cast<int>(AsInt(b)));
      break;
    case fmt::kUnsigned:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"UNSIGNED\" Value=\"%u\"/>\n",
                        number, static_cast<unsigned>(AsUInt(b)));
      break;
    case fmt::kDouble:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"DOUBLE\" Value=\"%.16g\"/>\n",
                        number, AsDouble(b));
      break;
    case fmt::kUShort:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"USHORT\" Value=\"%u\"/>\n",
                        number, static_cast<unsigned>(AsUShort(b)));
      break;
    case fmt::kULong:
      n = std::snprintf(buf, sizeof buf,
                        "      <Data Num=\"%d\" Type=\"ULONG\" Value=\"%u\"/>\n",
                        number, static_cast<unsigned>(AsUInt(b)));
      break;
  }
  // n is still 0 for a code the switch does not know, and then nothing is printed. snprintf
  // returns the length it wanted, not what it stored, hence the cap at the 511 characters buf can
  // hold.
  if (n > 0)
    PrintRaw(std::string_view(
        buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n)
                                                      : sizeof buf - 1));
}

// Type and bytes must both match. This alone does not end the loop: the caller also requires the
// item to lie outside the bloc's own bytes.
bool IsEndMarker(int code, std::string_view bytes) {
  return code == fmt::kMark &&
         bytes == std::string_view(fmt::kEndMarkerText, fmt::kEndMarkerTextSize);
}

// Ends the loop of an interaction whose data items run past its bloc.
ItemLoopEnd EndPastBloc(const std::string& ident, bool xml) {
  PrintStructFrame(" Invalid data item or end of bloc buffer ",
                   " The data items of interaction ID=" +
                       std::string(UpToNul(ident)) +
                       " run past the end of their bloc ");
  ReportDefect();
  // RunDataItems has opened the Datas element by now, and this way out skips its normal closing
  // line.
  if (xml) PrintRaw("    </Datas>\n");
  return ItemLoopEnd::kNoEndMarker;
}

}  // namespace

ItemLoopEnd RunDataItems(VEKMarshal& bloc, VEKMarshal& bloc_bytes,
                         const std::string& ident, WalkerState& state,
                         std::string& item) {
  // Taken once at entry so that the closing tag matches the opening one even though the loop may
  // change output_mode.
  const bool xml = state.output_mode == kShowXml;
  if (xml) PrintRaw("    <Datas>\n");
  const bool deleting =
      state.tool_mode == kToolDelete && EqualsText(ident, _PIdent);

  // Every item read takes a number, including empty ones and those of unknown type, so the numbers
  // shown are the ones -ChangeData goes by.
  for (int number = 1;; ++number) {
    int length = bloc.ReadNextLength();
    // MshLastDataType names no reader, so it is asked before bloc_bytes steps to its own item.
    const int code = MshLastDataType();
    ITEM_TRACE("lgdata = %d datatype= %d", length, code);

    // Whether the item lies wholly inside the bloc's own bytes.
    const bool in_bloc = bloc_bytes.ReadNextLength() == length &&
                         bloc_bytes.GetLastStatus() == 0;

    // Both conditions are needed: a length of 0 with a good status is a real, empty item, which is
    // warned about below and still shown and copied.
    if (length <= 0 && bloc.GetLastStatus() != 0) {
      // The end of the bloc buffer without the end-marker item: a data item
      // ran over it.
      return EndPastBloc(ident, xml);
    }

    // Without this an empty item would carry the payload of the one before it. The capacity stays
    // for the next read.
    item.clear();
    if (length <= 0) {
      // Flushing stdout first puts the warning behind the lines already printed when both streams
      // go to the same place.
      std::fflush(stdout);
      std::fputs(" Warning ", stderr);
      std::fputs(ident.c_str(), stderr);
      std::fputs(" : The length of data is NULL \n", stderr);
      std::fflush(stderr);
      ReportDefect();
    } else {
      // The payload as it is, whatever the type: a copy keeps every byte.
      item.resize(static_cast<std::size_t>(length));
      // got goes in as the room available and afterwards gives the size the payload is cut to.
      int got = length;
      bloc.Read(item.data(), &got);
      item.resize(static_cast<std::size_t>(got));
      // A LONG or ULONG is read as a 4-byte value.
      length = (code == fmt::kLong || code == fmt::kULong) ? 4 : got;
      // From here on length feeds only the traces; what is shown and written goes by the size of
      // item.
      ITEM_TRACE("Data  :%s Data lg :%d\n", item.c_str(), length);
      // This must come before the overrun test below, since the end marker also lies outside the
      // bloc and would be taken for an overrun. The marker itself is not copied.
      if (!in_bloc && IsEndMarker(code, item)) {
        ITEM_TRACE("Fin des datas  = %d", 8);
        break;
      }
    }
    if (!in_bloc) {
      // The item begins inside the bloc and ends in the tail behind it:
      // what it holds is not the record's.
      return EndPastBloc(ident, xml);
    }

    // The items of a deleted interaction are still read one by one, so that both readers reach the
    // end marker, but none is shown or written.
    if (deleting) {
      state.output_mode = kShowConsole;
      state.deleted = true;
      continue;
    }

    // An item of unknown type is not offered to the data changes; its bytes and type code are
    // copied as they are. Outside the dump its line is printed whatever the output mode.
    if (code < fmt::kChar || code > fmt::kULong) {
      ITEM_TRACE("Ecriture de char bizarre = %d\n", length);
      if (xml) {
        char buf[96];
        int n = std::snprintf(buf, sizeof buf,
                              "      <Data Num=\"%d\" Type=\"???\" Value=\"???\"/>\n",
                              number);
        PrintRaw(std::string_view(buf, static_cast<std::size_t>(n)));
      } else {
        ConsoleLine("        Data num: " + Decimal(number) + " Type: ???????: ",
                    item);
      }
      state.interaction->WriteItem(static_cast<std::uint8_t>(code), item.data(),
                                   item.size());
      continue;
    }

    ITEM_TRACE(WriteTrace(code), length);
    if (state.output_mode == kShowConsole)
      ConsoleLine("   Data Num=" + Decimal(number) + ConsoleLabel(code),
                  ConsoleValue(code, item, false));
    else if (xml)
      PrintXmlLine(code, number, item);

    // Tools that change no data leave this value, and the item falls through to the plain copy at
    // the end.
    int changed = kNotConcerned;
    if (state.tool_mode == kToolChangeData)
      changed = ChangeDataItem(ident, number, code, *state.interaction);
    else if (state.tool_mode == kToolChangeDataString &&
             (code == fmt::kChar || code == fmt::kUChar))
      changed = ChangeDataItemString(ident, number, code, item, *state.interaction);

    if (changed == kChangeRefused) return ItemLoopEnd::kRefused;
    // The replacement is already in the archive, so the continue keeps the old item from being
    // written behind it. item still holds the old payload for the report.
    if (changed == kChanged) {
      state.matched = true;
      ConsoleLine("   Old data value=", ConsoleValue(code, item, true));
      continue;
    }
    state.interaction->WriteItem(static_cast<std::uint8_t>(code), item.data(),
                                 item.size());
  }

  if (xml) PrintRaw("    </Datas>\n");
  return ItemLoopEnd::kEndMarker;
}

}  // namespace vek
