/*
 * Turns selector words into a list of conditions and tests interactions against it; an interaction
 * is selected when every condition holds. Take collects conditions, and Finish, run after the last
 * Take, compiles the patterns and lowers the other texts when case is ignored. A SelectorMatch
 * must be made after Finish, because its constructor builds a matcher for each compiled regex.
 * ReadBlocFields supplies the fields to test, and AppendSelectorValue gives data items the text
 * form they are compared in. Field texts are compared up to their first NUL.
 */
#include "api/Selector.h"

#include <charconv>
#include <cmath>

#include "platform/RecordFormat.h"
#include "platform/VEKNearestWord.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "run/RunParameters.h"
#include "run/ToolTable.h"
#include "record/BlockInteractions.h"
#include "textform/JsonText.h"
#include "xml/HexText.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

// Folds ASCII letters only, so other bytes, UTF-8 sequences included, stay as they are and the
// length never changes. Code that cuts a path by a folded length depends on this.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

struct WordRow {
  const char* word;
  bool value;  // takes a value
};
// A word added here also needs its own branch in Take, where a word that takes a value and is not
// named falls through to kDataContains.
constexpr WordRow kWords[] = {
    {"--path", true},        {"--path-prefix", true}, {"--path-contains", true},
    {"--path-glob", true},   {"--path-regex", true},  {"--event", true},
    {"--ident", true},       {"--data", true},        {"--data-contains", true},
    {"-i", false},           {"--ignore-case", false},
};

template <typename Real>
void AppendShortest(std::string* out, Real v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

const std::vector<std::string>& SelectorWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const WordRow& r : kWords) w.push_back(r.word);
    return w;
  }();
  return words;
}

bool Selector::IsSelectorWord(std::string_view word) {
  // Cuts a value given with '=', so "--path=/a" is recognised; without '=' the whole word is
  // compared.
  const std::string_view name = word.substr(0, word.find('='));
  for (const WordRow& r : kWords)
    if (name == r.word) return true;
  return false;
}

// Reads words from *at on and stops at the first that is not the selector's, leaving *at there for
// the caller. Conditions are added to those already held. On false, *error says why and the
// conditions read so far remain.
bool Selector::Take(const std::vector<std::string>& words, std::size_t* at, std::string* error) {
  while (*at < words.size()) {
    const std::string& given = words[*at];
    const std::size_t eq = given.find('=');
    const std::string name = given.substr(0, eq);
    const WordRow* row = nullptr;
    for (const WordRow& r : kWords)
      if (name == r.word) row = &r;
    if (row == nullptr) {
      // A word of the selector's form that is none of its words.
      if (given.size() > 2 && given.compare(0, 2, "--") == 0) {
        *error = "this word is no selector: " + WithNearest(name, SelectorWords());
        return false;
      }
      // A plain word, an unknown word with a single dash, or "--" alone ends the selector without
      // error.
      return true;
    }
    ++*at;
    if (!row->value) {
      if (eq != std::string::npos) {
        *error = name + " takes no value: " + given;
        return false;
      }
      ignore_case_ = true;
      continue;
    }
    std::string value;
    if (eq != std::string::npos) {
      // Only the first '=' separates word and value: "--data=2=x" gives the value "2=x".
      value = given.substr(eq + 1);
    } else {
      if (*at >= words.size()) {
        *error = name + " needs its value";
        return false;
      }
      value = words[(*at)++];
    }
    Condition c;
    c.word = name;
    if (name == "--path") c.kind = Kind::kPath;
    else if (name == "--path-prefix") c.kind = Kind::kPrefix;
    else if (name == "--path-contains") c.kind = Kind::kContains;
    else if (name == "--path-glob") c.kind = Kind::kGlob;
    else if (name == "--path-regex") c.kind = Kind::kRegex;
    else if (name == "--event") c.kind = Kind::kEvent;
    else if (name == "--ident") c.kind = Kind::kIdent;
    else if (name == "--data") c.kind = Kind::kData;
    else c.kind = Kind::kDataContains;
    switch (c.kind) {
      case Kind::kPath:
      case Kind::kEvent:
      case Kind::kIdent:
        if (value.empty()) {
          *error = name + " needs a text: a path, an event or an ident is never empty";
          return false;
        }
        break;
      case Kind::kPrefix:
        // Selects looks for the '/' right behind the prefix, so "/a/" would miss "/a/b"; an ending
        // '/' is therefore refused.
        if (value.empty() || value.back() == '/') {
          *error = name + " takes a path, not empty and without a '/' at its end: '" + value + "'";
          return false;
        }
        break;
      case Kind::kData: {
        // The first '=' ends the position, so "2=a=b" means item 2 with the text "a=b". The text
        // may be empty.
        const std::size_t sep = value.find('=');
        if (sep == std::string::npos ||
            !ParseDataPosition(value.substr(0, sep).c_str(), &c.position)) {
          *error = name + " takes N=TEXT, N the item's position from 1: '" + value + "'";
          return false;
        }
        value = value.substr(sep + 1);
        // Tells SelectsBloc to read the data items, which it otherwise leaves unread.
        needs_data_ = true;
        break;
      }
      case Kind::kDataContains:
        needs_data_ = true;
        break;
      default:
        break;
    }
    c.text = std::move(value);
    conditions_.push_back(std::move(c));
  }
  return true;
}

// Waits until all words are taken, since -i may stand behind the conditions it applies to.
bool Selector::Finish(std::string* error) {
  for (Condition& c : conditions_) {
    if (c.kind == Kind::kGlob) {
      c.glob = std::make_shared<PathGlob>();
      std::string why;
      if (!c.glob->Compile(c.text, ignore_case_, &why)) {
        *error = c.word + " '" + c.text + "': " + why;
        return false;
      }
    } else if (c.kind == Kind::kRegex) {
      c.regex = std::make_shared<PathRegex>();
      std::string why;
      if (!c.regex->Compile(c.text, ignore_case_, &why)) {
        *error = c.word + " '" + c.text + "': " + why;
        return false;
      }
    } else if (ignore_case_) {
      // Lowered once here, as the comparisons fold only the field. Globs and regexes get the case
      // flag when compiled instead.
      c.text = Lowered(c.text);
    }
  }
  return true;
}

// With several regexes the last one counts, in step with Group: Selects tries conditions in order,
// so after a yes the last regex matched is this one.
const PathRegex* Selector::Regex() const {
  const PathRegex* r = nullptr;
  for (const Condition& c : conditions_)
    if (c.regex) r = c.regex.get();
  return r;
}

// False means the bloc is no interaction: one of its three fields does not read, or its ident
// marks the end of the transaction. A data item that does not fit still gives true, but clears
// *whole and leaves only the items before it in data. f->data points at the caller's vector, so
// the next call with that vector replaces what an earlier result shows.
bool ReadBlocFields(std::string_view bytes, bool with_data, SelectorFields* f,
                    std::vector<DataItem>* data, bool* whole) {
  *whole = true;
  BlocReader bloc(bytes);
  if (!TakeInteractionField(bloc, &f->ident) ||
      f->ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) == 0 ||
      !TakeInteractionField(bloc, &f->path) || !TakeInteractionField(bloc, &f->event))
    return false;
  f->data = nullptr;
  if (!with_data) return true;
  data->clear();
  while (!bloc.AtEnd()) {
    ItemView item;
    if (!bloc.TakeInBloc(&item)) {
      const Measure m = bloc.Next();
      if (!m.in_bloc) {
        *whole = false;
        break;
      }
      item = bloc.Take();
    }
    data->push_back({item.code, item.payload});
  }
  f->data = data;
  return true;
}

// Values without a plain text form come out as hex: unknown codes, raw bytes, text that is not
// UTF-8, numbers of the wrong width, infinities and NaNs.
void AppendSelectorValue(std::string* out, std::uint8_t code, std::string_view payload) {
  const DataType* type = FindDataType(code);
  if (type == nullptr || type->kind == ValueKind::kBytes) {
    AppendHex(out, payload);
    return;
  }
  if (type->kind == ValueKind::kText) {
    if (textform::IsUtf8(payload))
      out->append(UpToNul(payload));
    else
      AppendHex(out, payload);
    return;
  }
  // Checked before decoding, so RealValue and IntegerValue get only payloads of exactly the type's
  // width.
  if (payload.size() != type->width) {
    AppendHex(out, payload);
    return;
  }
  switch (type->kind) {
    case ValueKind::kFloat:
    case ValueKind::kDouble: {
      const double v = RealValue(*type, payload);
      if (!std::isfinite(v)) {
        AppendHex(out, payload);
      } else if (type->kind == ValueKind::kFloat) {
        AppendShortest(out, static_cast<float>(v));
      } else {
        AppendShortest(out, v);
      }
      return;
    }
    default:
      AppendInteger(out, IntegerValue(*type, payload));
      return;
  }
}

// The view returned lies in field or, when case is ignored, in *scratch, and then holds only until
// scratch is used again.
std::string_view FoldText(std::string_view field, bool ignore_case, std::string* scratch) {
  const std::string_view text = UpToNul(field);
  if (!ignore_case) return text;
  scratch->assign(text);
  for (char& c : *scratch) c = Lower(c);
  return *scratch;
}

// One entry for each condition, null where there is no regex, so that Selects can use the same
// index for both lists.
SelectorMatch::SelectorMatch(const Selector& selector) : s_(selector) {
  for (const Selector::Condition& c : s_.conditions_)
    matchers_.push_back(c.regex ? std::make_unique<PathRegex::Matcher>(*c.regex) : nullptr);
}

// Folds the field alone; text must already have been lowered by Finish.
bool SelectorMatch::Equal(std::string_view field, const std::string& text) {
  return FoldText(field, s_.ignore_case_, &lowered_) == text;
}

bool SelectorMatch::Contains(std::string_view field, const std::string& text) {
  return FoldText(field, s_.ignore_case_, &lowered_).find(text) != std::string_view::npos;
}

// Stops at the first condition that fails, and a selector without conditions selects everything.
// kGaveUp comes only from a regex, with the reason in *why.
SelectorMatch::Result SelectorMatch::Selects(const SelectorFields& f, std::string* why) {
  using Kind = Selector::Kind;
  for (std::size_t k = 0; k < s_.conditions_.size(); ++k) {
    const Selector::Condition& c = s_.conditions_[k];
    bool yes = false;
    switch (c.kind) {
      case Kind::kPath: yes = Equal(f.path, c.text); break;
      case Kind::kEvent: yes = Equal(f.event, c.text); break;
      case Kind::kIdent: yes = Equal(f.ident, c.text); break;
      case Kind::kContains: yes = Contains(f.path, c.text); break;
      case Kind::kPrefix: {
        const std::string_view p = FoldText(f.path, s_.ignore_case_, &lowered_);
        // "/a/b" holds for "/a/b" and "/a/b/c", not for "/a/bc". The size test comes first, so the
        // index is always inside the path.
        yes = p.starts_with(c.text) && (p.size() == c.text.size() || p[c.text.size()] == '/');
        break;
      }
      case Kind::kGlob: yes = c.glob->Matches(UpToNul(f.path), &glob_scratch_); break;
      case Kind::kRegex:
        switch (matchers_[k]->Match(UpToNul(f.path), why)) {
          case PathRegex::Result::kYes:
            yes = true;
            last_regex_ = matchers_[k].get();
            break;
          case PathRegex::Result::kNo: break;
          case PathRegex::Result::kGaveUp:
            *why = c.word + " '" + c.text + "' gave up on a path of " +
                   std::to_string(UpToNul(f.path).size()) + " bytes: " + *why;
            return Result::kGaveUp;
        }
        break;
      case Kind::kData:
      case Kind::kDataContains: {
        // Data that was not read fails the condition.
        if (f.data == nullptr) break;
        // --data looks at one item, --data-contains at all until one holds. For position 3 the
        // range is 2 to 3, so with two items the loop does not run and the answer is no.
        const std::size_t from = c.kind == Kind::kData ? static_cast<std::size_t>(c.position - 1) : 0;
        const std::size_t to = c.kind == Kind::kData ? from + 1 : f.data->size();
        for (std::size_t i = from; i < to && i < f.data->size() && !yes; ++i) {
          value_.clear();
          AppendSelectorValue(&value_, (*f.data)[i].code, (*f.data)[i].payload);
          yes = c.kind == Kind::kData ? Equal(value_, c.text) : Contains(value_, c.text);
        }
        break;
      }
    }
    if (!yes) return Result::kNo;
  }
  return Result::kYes;
}

// A bloc that is no interaction is simply not selected. Whether all its data items were readable
// is not considered, so a match may rest on those before the damage.
SelectorMatch::Result SelectorMatch::SelectsBloc(std::string_view bloc, std::string* why) {
  SelectorFields f;
  bool whole = true;
  if (!ReadBlocFields(bloc, s_.needs_data_, &f, &data_, &whole)) return Result::kNo;
  return Selects(f, why);
}

// Empty while no regex has matched.
std::string_view SelectorMatch::Group(int n) const {
  return last_regex_ != nullptr ? last_regex_->Group(n) : std::string_view();
}

}  // namespace vek::suite
