/*
 * Maps a tool code and its arguments to a decision about one interaction's path, event or data
 * item. The caller asks in the order the fields are read: DeletesIdent after the ident, then
 * DecidePath, DecideEvent, and DecideItem for an item. Each answer comes from the arguments of
 * that call alone, so the caller carries out the decision and keeps the counts. A decision left at
 * its defaults has kind kCopy, which is why several branches simply return an untouched one.
 */
#include "engine/InteractionRules.h"

#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "run/RunParameters.h"

namespace vek {
namespace {

namespace fmt = vek::format;

// An empty result turns into kEmptyPath here, for both path changes. The test has to come before
// the move, after which new_path no longer has a known value.
PathDecision Change(std::string new_path, bool sub_path) {
  PathDecision d;
  d.kind = new_path.empty() ? PathDecision::kEmptyPath : PathDecision::kChange;
  d.new_path = std::move(new_path);
  d.sub_path = sub_path;
  return d;
}

PathDecision Kind(PathDecision::Kind kind) {
  PathDecision d;
  d.kind = kind;
  return d;
}

// -ChangeData: the item gets the new value, converted to its type.
ItemDecision ChangeData(const ToolVariables& v, const DataType& type) {
  ItemDecision d;
  // An absent new value is converted as an empty text, and ConvertValue decides whether the type
  // accepts it.
  const std::string text = v._PNewData.value_or("");
  d.code = type.code;
  d.label = type.change_label;
  if (!ConvertValue(type, text, &d.payload)) {
    d.kind = ItemDecision::kRefused;
    d.rule = ValueRule(type);
    return d;
  }
  d.kind = ItemDecision::kChange;
  // The report shows the converted value for INT, LONG and FLOAT, and the
  // text as typed for the other types.
  switch (type.code) {
    case fmt::kInt:
    case fmt::kLong:
      AppendInteger(&d.shown, IntegerValue(type, d.payload));
      break;
    case fmt::kFloat:
      AppendGeneral(&d.shown, RealValue(type, d.payload), 6);
      break;
    default:
      d.shown = text;
      break;
  }
  return d;
}

// -ChangeDataString: the first occurrence of the old text in the item's
// text (its bytes up to the first NUL) is replaced; the bytes from that
// NUL on stay behind the changed text, and an item without a NUL gets one.
ItemDecision ChangeString(const ToolVariables& v, std::uint8_t code,
                          std::string_view payload) {
  ItemDecision d;
  const std::string_view text = UpToNul(payload);
  const std::size_t at = text.find(v._POldString);
  // Without a match the default decision goes back, so the item is copied. An empty old text
  // matches at 0 and puts the new text in front.
  if (at == std::string_view::npos) return d;
  std::string changed(text.substr(0, at));
  changed += v._PNewString;
  changed += text.substr(at + v._POldString.size());
  d.kind = ItemDecision::kChange;
  d.code = code;
  d.label = code == fmt::kChar ? " Type=CHAR" : " Type=UNSIGNED CHAR";
  // Taken before the move below empties changed, and before the bytes behind the NUL are added.
  d.shown = std::string(UpToNul(changed));
  d.payload = std::move(changed);
  // A text shorter than the payload means a NUL was found. With payload "ab\0cd", old "b" and new
  // "xyz", text.size() is 2, so the three bytes "\0cd" are appended and the result is "axyz\0cd".
  if (text.size() < payload.size())
    d.payload.append(payload.substr(text.size()));
  else
    d.payload.push_back('\0');
  return d;
}

}  // namespace

bool EqualsText(std::string_view field, const std::optional<std::string>& text) {
  return text.has_value() && UpToNul(field) == std::string_view(*text);
}

bool ContainsText(std::string_view field, std::string_view text) {
  return UpToNul(field).find(text) != std::string_view::npos;
}

bool DeletesIdent(const ToolVariables& v, std::string_view ident) {
  return v.tool == kToolDelete && EqualsText(ident, v._PIdent);
}

PathDecision DecidePath(const ToolVariables& v, std::string_view ident,
                        std::string_view path) {
  switch (v.tool) {
    case kToolChangePath:
      // The whole path must match, not a part of it. The ident narrows the choice only when one
      // was given.
      if (v._PFindPath && v._PNewPath && EqualsText(path, v._PFindPath) &&
          (!v._PIdent || EqualsText(ident, v._PIdent)))
        return Change(*v._PNewPath, false);
      return Kind(PathDecision::kCopy);
    case kToolChangeSubPath: {
      // The path as a zero-terminated string; its first occurrence of the
      // text is replaced.
      const std::string_view text = UpToNul(path);
      // value() throws when the variable is absent, so this tool needs _PFindPath for each path
      // and _PNewPath once there is a match.
      const std::string& find = v._PFindPath.value();
      const std::size_t at = text.find(find);
      if (at == std::string_view::npos) return Kind(PathDecision::kCopy);
      std::string changed(text.substr(0, at));
      changed += v._PNewPath.value();
      changed += text.substr(at + find.size());
      // Path "/a/b/a" with "/a" replaced by "/x" gives "/x/b/a". If the match is the whole path
      // and the new text is empty, Change answers kEmptyPath.
      return Change(std::move(changed), true);
    }
    case kToolFindPath:
      return Kind(EqualsText(path, v._PFindPath) ? PathDecision::kFound
                                                 : PathDecision::kNothing);
    case kToolFindCmd:
    case kToolCheck:
      // With no sub path given, the test is skipped and the interaction is listed.
      if (v._PSubPath && !ContainsText(path, *v._PSubPath))
        return Kind(PathDecision::kNothing);
      return Kind(PathDecision::kListed);
    case kToolDelete:
      return Kind(EqualsText(ident, v._PIdent) ? PathDecision::kDelete
                                               : PathDecision::kCopy);
    case kToolDeleteSubPath:
      // An absent sub path excludes nothing here either: the interaction is then deleted.
      if (v._PSubPath && !ContainsText(path, *v._PSubPath))
        return Kind(PathDecision::kCopy);
      return Kind(PathDecision::kDeleteByPath);
    default:  // -ChangeData, -ChangeEvent, -ChangeDataString
      return Kind(PathDecision::kCopy);
  }
}

EventDecision DecideEvent(const ToolVariables& v, std::string_view ident) {
  EventDecision d;
  if (v.tool == kToolDelete && EqualsText(ident, v._PIdent)) {
    d.kind = EventDecision::kDelete;
  } else if (v.tool == kToolChangeEvent && EqualsText(ident, v._PIdent) &&
             v._PNewEvent) {
    // A new event that is present but empty is refused, while an absent one leaves the event as it
    // is.
    d.kind = v._PNewEvent->empty() ? EventDecision::kEmptyEvent : EventDecision::kChange;
  }
  return d;
}

ItemDecision DecideItem(const ToolVariables& v, std::string_view ident, int number,
                        std::uint8_t code, std::string_view payload) {
  const DataType* type = FindDataType(code);
  // The type lookup comes first, so an item whose code has no type is copied under both data
  // tools.
  if (type == nullptr) return {};
  if (v.tool == kToolChangeData) {
    // Positions start at 1, so the default _PDataPos of 0 matches no item.
    if (!EqualsText(ident, v._PIdent) || number != v._PDataPos) return {};
    return ChangeData(v, *type);
  }
  // Neither ident nor position is compared: the change applies to each CHAR or UNSIGNED CHAR item
  // offered.
  if (v.tool == kToolChangeDataString &&
      (code == fmt::kChar || code == fmt::kUChar))
    return ChangeString(v, code, payload);
  return {};
}

ItemDecision DecideNewValue(const ToolVariables& v, const DataType& type) {
  return ChangeData(v, type);
}

bool KeepEndOfTransaction(int tool, int kept_count) {
  // If a transaction has three interactions and all are deleted, kept_count is 0 and its end bloc
  // is dropped too; one kept interaction is enough to hold it.
  if (tool == kToolDelete || tool == kToolDeleteSubPath) return kept_count > 0;
  return true;
}

}  // namespace vek
