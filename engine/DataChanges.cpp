/*
 * Replaces the value of a single record item and reports the change on the console. One entry
 * point selects the item by interaction and position, the other by a substring found in its text;
 * both take their criteria from the tool variables. Each returns kNotConcerned before it has
 * printed or written anything, so the caller can still treat the item as unchanged. A numeric
 * value is converted first and then either refused or reported and written in the item's own type.
 */
#include "engine/DataChanges.h"

#include <cstdint>
#include <string_view>

#include "engine/ConsoleOutput.h"
#include "engine/InteractionOperations.h"
#include "engine/ToolVariables.h"
#include "platform/RecordFormat.h"
#include "platform/VEKUnicodeString.h"
#include "record/ErrorFrame.h"
#include "record/NumberText.h"

namespace fmt = vek::format;

namespace {

// Label behind the position in the -ChangeData report.
const char* ChangeDataLabel(int code) {
  switch (code) {
    case fmt::kChar: return " Type=CHAR";
    case fmt::kShort: return " Type=SHORT";
    case fmt::kInt: return " Type=INT";
    case fmt::kLong: return " Type=LONG";
    case fmt::kUnsigned: return " Type=UNSIGNED";
    case fmt::kFloat: return " Type=FLOAT";
    case fmt::kDouble: return " Type=DOUBLE";
    case fmt::kUChar: return " Type=CHAR";
    case fmt::kUShort: return "";
    case fmt::kULong: return " Type=UNSIGNED LONG";
  }
  return "";
}

// The type's name in the refusal.
const char* TypeName(int code) {
  // Only numeric types are listed, since ChangeDataItem handles the two text types before a
  // refusal can arise.
  switch (code) {
    case fmt::kShort: return "SHORT";
    case fmt::kInt: return "INT";
    case fmt::kLong: return "LONG";
    case fmt::kUnsigned: return "UNSIGNED";
    case fmt::kFloat: return "FLOAT";
    case fmt::kDouble: return "DOUBLE";
    case fmt::kUShort: return "USHORT";
    case fmt::kULong: return "ULONG";
  }
  return "?";
}

// The label brings its own leading space: position 3 with an INT prints "Position=3 Type=INT".
void PrintReportHead(const std::string& ident, int item_number,
                     const char* label) {
  vek::ConsoleLine("## Change data at interaction ID=", ident);
  vek::ConsoleLine("   Position=", vek::Decimal(item_number) + label);
}

// The converted new value of a numeric item, as its bits.
struct Converted {
  // Stays false for a code Convert does not list, so such a code ends in a refusal.
  bool ok = false;
  // 64 bits hold both the negative INT values and the UNSIGNED ones up to 4294967295.
  std::int64_t integer = 0;  // SHORT, INT, LONG, UNSIGNED, USHORT, ULONG
  double real = 0.0;         // FLOAT, DOUBLE
};

// The value of text in the item's type, by the one number rule of the
// record tools: a value that does not convert as a whole, or does not fit
// the type, is refused (storing another number than the one reported would
// corrupt the record).
Converted Convert(int code, std::string_view text) {
  Converted c;
  switch (code) {
    case fmt::kShort:
      c.ok = vek::ParseInteger(text, INT16_MIN, INT16_MAX, &c.integer);
      break;
    case fmt::kUShort:
      c.ok = vek::ParseInteger(text, 0, UINT16_MAX, &c.integer);
      break;
    case fmt::kInt:
    case fmt::kLong:
      // LONG is held to 32 bits whatever the width of VEKLong; ULONG below likewise.
      c.ok = vek::ParseInteger(text, INT32_MIN, INT32_MAX, &c.integer);
      break;
    case fmt::kUnsigned:
    case fmt::kULong:
      c.ok = vek::ParseInteger(text, 0, UINT32_MAX, &c.integer);
      break;
    case fmt::kFloat: {
      float v = 0;
      c.ok = vek::ParseFloat(text, &v);
      // Parsed as a float and then widened, which is exact, so the later cast back to float gives
      // the same value.
      c.real = v;
      break;
    }
    case fmt::kDouble:
      c.ok = vek::ParseDouble(text, &c.real);
      break;
  }
  return c;
}

// What a value of the type must be, for the refusal.
const char* TypeRange(int code) {
  // These texts repeat the limits in Convert and must change together with them.
  switch (code) {
    case fmt::kShort: return "a whole number from -32768 to 32767";
    case fmt::kUShort: return "a whole number from 0 to 65535";
    case fmt::kInt:
    case fmt::kLong: return "a whole number from -2147483648 to 2147483647";
    case fmt::kUnsigned:
    case fmt::kULong: return "a whole number from 0 to 4294967295";
    case fmt::kFloat: return "a finite decimal number within the float range";
    case fmt::kDouble: return "a finite decimal number within the double range";
  }
  return "a number";
}

// Writes a frame and leaves the archive alone. For "70000" on a SHORT it says that the value is
// not a whole number from -32768 to 32767.
void Refuse(const std::string& ident, int item_number, int code,
            const char* text) {
  vek::PrintStructFrame(
      " Invalid new data value ",
      " Interaction ID=" + std::string(vek::UpToNul(ident)) +
          " Position=" + vek::Decimal(item_number) + " Type=" + TypeName(code) +
          " : the value \"" + text + "\" is not " + TypeRange(code) + " ");
}

}  // namespace

int ChangeDataItem(const std::string& ident, int item_number, int type_code,
                   VEKMarshal& archive) {
  // Both the interaction and the position must match the request.
  if (!vek::EqualsText(ident, _PIdent) || item_number != _PDataPos)
    return vek::kNotConcerned;
  // Relies on kChar and kULong being the lowest and highest codes handled here.
  if (type_code < fmt::kChar || type_code > fmt::kULong)
    return vek::kNotConcerned;
  // Without a new value the text is empty with length 0, so a CHAR item is written empty.
  const char* text = _PNewData != nullptr ? _PNewData : "";
  const int text_length = _PNewData != nullptr ? _PNewDataLg : 0;

  // Text needs no conversion and cannot be refused. CHAR is written with its given length, while
  // UCHAR passes just the pointer.
  if (type_code == fmt::kChar || type_code == fmt::kUChar) {
    PrintReportHead(ident, item_number, ChangeDataLabel(type_code));
    vek::ConsoleLine("   New data value=", text);
    if (type_code == fmt::kChar)
      archive.Write(text, text_length);
    else
      archive << reinterpret_cast<const unsigned char*>(text);
    return vek::kChanged;
  }

  // A value that does not convert as a whole changes nothing.
  const Converted c = Convert(type_code, text);
  // Checked before the report head is printed, so no change is announced that does not take place,
  // and nothing reaches the archive.
  if (!c.ok) {
    Refuse(ident, item_number, type_code, text);
    return vek::kChangeRefused;
  }

  PrintReportHead(ident, item_number, ChangeDataLabel(type_code));
  // Each case makes a variable of the item's exact type, because the pointer type decides which
  // operator<< writes it. Convert has already checked the range, so the casts to narrower integers
  // keep the value.
  switch (type_code) {
    case fmt::kShort: {
      const auto v = static_cast<short>(c.integer);
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
    case fmt::kInt: {
      const auto v = static_cast<int>(c.integer);
      vek::ConsoleLine("   New data value=", vek::Decimal(v));
      archive << &v;
      break;
    }
    case fmt::kLong: {
      // Passes through 32 bits with sign, so -1 stays -1 even if VEKLong is wider.
      const auto v = static_cast<VEKLong>(static_cast<std::int32_t>(c.integer));
      vek::ConsoleLine("   New data value=", vek::Decimal(c.integer));
      archive << &v;
      break;
    }
    case fmt::kUnsigned: {
      const auto v = static_cast<unsigned int>(static_cast<std::uint32_t>(c.integer));
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
    case fmt::kFloat: {
      const auto v = static_cast<float>(c.real);
      // Prints the stored float, which may be rounded from the text entered.
      vek::ConsoleLine("   New data value=", vek::GeneralFloat(v));
      archive << &v;
      break;
    }
    case fmt::kDouble: {
      const double v = c.real;
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
    case fmt::kUShort: {
      const auto v = static_cast<unsigned short>(c.integer);
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
    case fmt::kULong: {
      // Passes through unsigned 32 bits, so 4294967295 stays positive in a wider type.
      const auto v = static_cast<VEKULong>(static_cast<std::uint32_t>(c.integer));
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
  }
  return vek::kChanged;
}

// Works on any text item, whatever its interaction or position; numeric items are passed over.
int ChangeDataItemString(const std::string& ident, int item_number,
                         int type_code, std::string_view item,
                         VEKMarshal& archive) {
  if (type_code != fmt::kChar && type_code != fmt::kUChar)
    return vek::kNotConcerned;
  // The replacement sees only the part before the first NUL; what follows is put back untouched
  // below.
  const std::string_view text = vek::UpToNul(item);
  VEKUnicodeString changed(text.data(), text.size());
  // A negative result leaves the item to the caller, with nothing printed or written.
  if (changed.ReplaceSubString(_POldString, _PNewString) < 0)
    return vek::kNotConcerned;

  PrintReportHead(ident, item_number,
                  type_code == fmt::kChar ? " Type=CHAR" : " Type=UNSIGNED CHAR");
  vek::ConsoleLine("   New data value=", changed.ConvertToChar());

  // The changed text, then what followed the text in the item: its NUL and
  // any bytes behind it, or a NUL when the item had none.
  std::string bytes = changed.bytes();
  // Replacing "Anna" by "Eva" turns Anna, NUL, x, y into Eva, NUL, x, y; an item of just "Anna"
  // without a NUL becomes Eva, NUL.
  if (text.size() < item.size())
    bytes.append(item.substr(text.size()));
  else
    bytes.push_back('\0');
  // Passing the type code and an explicit length keeps CHAR and UCHAR apart and carries the bytes
  // behind the NUL along.
  archive.WriteItem(static_cast<std::uint8_t>(type_code), bytes.data(),
                    bytes.size());
  return vek::kChanged;
}
