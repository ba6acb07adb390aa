#include "engine/DataChanges.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>

#include "engine/ConsoleOutput.h"
#include "engine/InteractionOperations.h"
#include "engine/ToolVariables.h"
#include "platform/RecordFormat.h"
#include "platform/VEKUnicodeString.h"
#include "record/ErrorFrame.h"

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

void PrintReportHead(const std::string& ident, int item_number,
                     const char* label) {
  vek::ConsoleLine("## Change data at interaction ID=", ident);
  vek::ConsoleLine("   Position=", vek::Decimal(item_number) + label);
}

// The converted new value of a numeric item, as its bits.
struct Converted {
  bool ok = false;
  std::int64_t integer = 0;  // SHORT, INT, LONG, UNSIGNED, USHORT, ULONG
  double real = 0.0;         // FLOAT, DOUBLE
};

Converted Convert(int code, const VEKUnicodeString& text) {
  Converted c;
  switch (code) {
    case fmt::kShort:
    case fmt::kInt:
    case fmt::kUShort: {
      int v = 0;
      c.ok = text.ConvertToNum(&v, "%d") == 0;
      c.integer = v;
      break;
    }
    case fmt::kLong: {
      long v = 0;
      c.ok = text.ConvertToNum(&v, "%d") == 0;
      c.integer = v;
      break;
    }
    case fmt::kUnsigned:
    case fmt::kULong: {
      // All 32 bits: the unsigned range, and negative numbers wrapped.
      unsigned long v = 0;
      c.ok = text.ConvertToNum(&v, "%u") == 0;
      c.integer = static_cast<std::int64_t>(v);
      break;
    }
    case fmt::kFloat:
    case fmt::kDouble: {
      double v = 0.0;
      c.ok = text.ConvertToNum(&v, "%le") == 0;
      // A finite number beyond the float range has no nearest float.
      if (code == fmt::kFloat && std::isfinite(v) &&
          std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        c.ok = false;
      c.real = v;
      break;
    }
  }
  return c;
}

void Refuse(const std::string& ident, int item_number, int code,
            const char* text) {
  vek::PrintStructFrame(
      " Invalid new data value ",
      " Interaction ID=" + std::string(vek::UpToNul(ident)) +
          " Position=" + vek::Decimal(item_number) + " Type=" + TypeName(code) +
          " : the value \"" + text + "\" is not a number of this type ");
}

}  // namespace

int ChangeDataItem(const std::string& ident, int item_number, int type_code,
                   VEKMarshal& archive) {
  if (!vek::EqualsText(ident, _PIdent) || item_number != _PDataPos)
    return vek::kNotConcerned;
  if (type_code < fmt::kChar || type_code > fmt::kULong)
    return vek::kNotConcerned;
  const char* text = _PNewData != nullptr ? _PNewData : "";
  const int text_length = _PNewData != nullptr ? _PNewDataLg : 0;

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
  const Converted c = Convert(type_code, VEKUnicodeString(text));
  if (!c.ok) {
    Refuse(ident, item_number, type_code, text);
    return vek::kChangeRefused;
  }

  PrintReportHead(ident, item_number, ChangeDataLabel(type_code));
  switch (type_code) {
    case fmt::kShort: {
      const auto v = static_cast<short>(static_cast<std::uint16_t>(c.integer));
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
      const auto v = static_cast<unsigned short>(static_cast<std::uint16_t>(c.integer));
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
    case fmt::kULong: {
      const auto v = static_cast<VEKULong>(static_cast<std::uint32_t>(c.integer));
      vek::ConsoleLine("   New data value=", text);
      archive << &v;
      break;
    }
  }
  return vek::kChanged;
}

int ChangeDataItemString(const std::string& ident, int item_number,
                         int type_code, std::string_view item,
                         VEKMarshal& archive) {
  if (type_code != fmt::kChar && type_code != fmt::kUChar)
    return vek::kNotConcerned;
  const std::string_view text = vek::UpToNul(item);
  VEKUnicodeString changed(text.data(), text.size());
  if (changed.ReplaceSubString(_POldString, _PNewString) < 0)
    return vek::kNotConcerned;

  PrintReportHead(ident, item_number,
                  type_code == fmt::kChar ? " Type=CHAR" : " Type=UNSIGNED CHAR");
  vek::ConsoleLine("   New data value=", changed.ConvertToChar());

  // The changed text, then what followed the text in the item: its NUL and
  // any bytes behind it, or a NUL when the item had none.
  std::string bytes = changed.bytes();
  if (text.size() < item.size())
    bytes.append(item.substr(text.size()));
  else
    bytes.push_back('\0');
  archive.WriteItem(static_cast<std::uint8_t>(type_code), bytes.data(),
                    bytes.size());
  return vek::kChanged;
}
