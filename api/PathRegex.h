// A regular expression (PCRE2) matched against the whole of a text, for
// the --path-regex selector and set-path's $1 .. $9.
//
// Compiled with JIT where the library has it; every match runs under a
// match limit and a depth limit, and with JIT on a stack of its own of
// bounded size, so that no pattern and no text, however long, can recurse
// without bound or run for ever: a match that reaches a limit is reported
// as such (kGaveUp), never taken for a match or a miss.
//
// The compiled pattern is shared; a Matcher holds what one thread needs to
// match with it.
#ifndef VEK_SUITE_PATHREGEX_H_
#define VEK_SUITE_PATHREGEX_H_

#include <memory>
#include <string>
#include <string_view>

namespace vek::suite {

class PathRegex {
 public:
  PathRegex();
  ~PathRegex();
  PathRegex(const PathRegex&) = delete;
  PathRegex& operator=(const PathRegex&) = delete;

  // False with *error saying what is wrong and where.
  bool Compile(std::string_view pattern, bool ignore_case, std::string* error);
  // The number of capturing groups.
  int Groups() const { return groups_; }

  enum class Result { kNo, kYes, kGaveUp };

  class Matcher {
   public:
    explicit Matcher(const PathRegex& regex);
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // The whole text matches; *why says which limit was reached on kGaveUp.
    Result Match(std::string_view text, std::string* why);
    // After kYes: group n (1 .. Groups()), empty when it took no part.
    std::string_view Group(int n) const;

   private:
    const PathRegex& regex_;
    struct Data;
    std::unique_ptr<Data> data_;
    std::string_view text_;
  };

 private:
  struct Code;
  std::unique_ptr<Code> code_;
  int groups_ = 0;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHREGEX_H_
