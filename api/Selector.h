// The selector words that aim an edit, or grep, at interactions by what
// they hold rather than by an ident. An interaction is selected when every
// word of the selector selects it:
//
//   --path P            the path is P
//   --path-prefix P     the path is P or lies below it (P/...)
//   --path-contains T   the path contains T
//   --path-glob G       the path matches the glob G (api/PathGlob.h)
//   --path-regex R      the whole path matches R (PCRE2, api/PathRegex.h)
//   --event E           the event is E
//   --ident I           the ident is I
//   --data N=TEXT       data item N's value text is TEXT
//   --data-contains T   some data item's value text contains T
//   -i, --ignore-case   every comparison of the selector ignores the case
//                       of ASCII letters
//
// A word's value is the next word ("--path P") or follows an '='
// ("--path=P"). Paths, idents, events and CHAR values are compared as the
// walk compares texts, up to their first NUL. A data item's value text is
// its value as `vekrec dump --json` writes it: a whole number's decimal, a
// FLOAT's or DOUBLE's shortest decimal that reads back to it, a CHAR's
// text; what the dump gives in hexadecimal (UCHAR, a CHAR that is not
// UTF-8, a number of another width, an infinity or NaN, an unknown type),
// as those upper-case hex digits.
//
// One Selector serves every caller: apply's edits and grep select the very
// same interactions.
#ifndef VEK_SUITE_SELECTOR_H_
#define VEK_SUITE_SELECTOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/BlockInteractions.h"
#include "api/PathGlob.h"
#include "api/PathRegex.h"

namespace vek::suite {

// The words, for help texts and the nearest-word hints.
const std::vector<std::string>& SelectorWords();

class Selector {
 public:
  // Takes the selector words of words from *at on, up to the first word
  // that is not one (*at is left there). False with *error naming the word
  // and saying what is wrong with it.
  bool Take(const std::vector<std::string>& words, std::size_t* at, std::string* error);
  // After every word is taken: compiles the patterns (-i may come last).
  bool Finish(std::string* error);

  bool Empty() const { return conditions_.empty(); }
  bool IgnoreCase() const { return ignore_case_; }
  bool NeedsData() const { return needs_data_; }
  // The --path-regex of the selector (the last one, when several), or null.
  const PathRegex* Regex() const;

  // Whether a word is one of the selector's.
  static bool IsSelectorWord(std::string_view word);

 private:
  friend class SelectorMatch;
  enum class Kind { kPath, kPrefix, kContains, kGlob, kRegex, kEvent, kIdent, kData, kDataContains };
  struct Condition {
    Kind kind;
    std::string word;  // as given, for errors
    std::string text;  // lowered under -i
    int position = 0;  // kData
    std::shared_ptr<PathGlob> glob;
    std::shared_ptr<PathRegex> regex;
  };
  std::vector<Condition> conditions_;
  bool ignore_case_ = false;
  bool needs_data_ = false;
};

// The fields of one interaction as a selector reads them.
struct SelectorFields {
  std::string_view ident, path, event;
  const std::vector<DataItem>* data = nullptr;  // null: not read
};

// Reads the interaction of a bloc (memory form): ident, path and event as
// the walk takes them, then, with data, the data items that lie wholly in
// the bloc. False when the bloc holds no interaction (an unreadable field,
// an end-of-transaction bloc). *whole is false when an item runs past the
// bloc.
bool ReadBlocFields(std::string_view bloc, bool with_data, SelectorFields* fields,
                    std::vector<DataItem>* data, bool* whole);

// Appends the value text of a data item, as the selectors compare it.
void AppendSelectorValue(std::string* out, std::uint8_t code, std::string_view payload);

// What one thread needs to apply a selector.
class SelectorMatch {
 public:
  explicit SelectorMatch(const Selector& selector);

  enum class Result { kNo, kYes, kGaveUp };
  // *why says what gave up (a regex at its limits) on kGaveUp.
  Result Selects(const SelectorFields& fields, std::string* why);
  // The same for the interaction of a bloc; a bloc that holds none is not
  // selected.
  Result SelectsBloc(std::string_view bloc, std::string* why);

  // After kYes: group n of the selector's --path-regex.
  std::string_view Group(int n) const;

 private:
  bool Equal(std::string_view field, const std::string& text);
  bool Contains(std::string_view field, const std::string& text);

  const Selector& s_;
  std::vector<std::unique_ptr<PathRegex::Matcher>> matchers_;  // one a condition (or null)
  const PathRegex::Matcher* last_regex_ = nullptr;
  PathGlob::Scratch glob_scratch_;
  std::string lowered_, value_;
  std::vector<DataItem> data_;
};

// The field up to its first NUL, with ASCII letters lowered into *scratch
// when ignore_case.
std::string_view FoldText(std::string_view field, bool ignore_case, std::string* scratch);

}  // namespace vek::suite

#endif  // VEK_SUITE_SELECTOR_H_
