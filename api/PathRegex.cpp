/*
 * Wraps PCRE2 so that a pattern must match the whole text, within fixed limits. Compile builds the
 * shared pattern and tries to add JIT code; each Matcher then allocates its own match data, limits
 * and JIT stack for it. Match leaves the group offsets in that match data, and Group cuts the
 * groups out of the text last matched. A Matcher refers to its PathRegex, so it is made after a
 * successful Compile and must not outlive it.
 */
#include "api/PathRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vek::suite {
namespace {

// Bounds of one match: backtracking steps, the depth of nested
// backtracking (in KiB of its frames), and the JIT stack.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1 << 16;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 4 * 1024 * 1024;

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative result means that PCRE2 has no complete message for the code; the number is given
  // instead.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

}  // namespace

struct PathRegex::Code {
  pcre2_code* code = nullptr;
  bool jit = false;
  // The PCRE2 free functions accept null, so a failed compile needs no special case here.
  ~Code() { pcre2_code_free(code); }
};

struct PathRegex::Matcher::Data {
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  ~Data() {
    pcre2_match_data_free(match);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
  }
};

// Defined here, where Code is complete: unique_ptr cannot destroy a type that is only declared, as
// it is in the header.
PathRegex::PathRegex() = default;
PathRegex::~PathRegex() = default;

bool PathRegex::Compile(std::string_view pattern, bool ignore_case, std::string* error) {
  code_ = std::make_unique<Code>();
  int code = 0;
  PCRE2_SIZE offset = 0;
  // Anchoring both ends inside PCRE2 lets it backtrack to reach the end: "a|ab" matches "ab"
  // through its second branch. DOTALL lets '.' take a newline as well.
  std::uint32_t options = PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_DOTALL;
  if (ignore_case) options |= PCRE2_CASELESS;
  code_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              options, &code, &offset, nullptr);
  if (code_->code == nullptr) {
    *error = ErrorText(code) + " at offset " + std::to_string(offset);
    return false;
  }
  std::uint32_t captures = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  groups_ = static_cast<int>(captures);
  // A failure here is no error: pcre2_match then interprets the pattern.
  code_->jit = pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE) == 0;
  return true;
}

PathRegex::Matcher::Matcher(const PathRegex& regex) : regex_(regex), data_(std::make_unique<Data>()) {
  data_->match = pcre2_match_data_create_from_pattern(regex.code_->code, nullptr);
  data_->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(data_->context, kMatchLimit);
  pcre2_set_depth_limit(data_->context, kDepthLimit);
  if (regex.code_->jit) {
    data_->stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    // With a null callback, PCRE2 takes the last argument as the stack itself.
    if (data_->stack != nullptr) pcre2_jit_stack_assign(data_->context, nullptr, data_->stack);
  }
}

PathRegex::Matcher::~Matcher() = default;

PathRegex::Result PathRegex::Matcher::Match(std::string_view text, std::string* why) {
  if (data_->match == nullptr || data_->context == nullptr) {
    *why = "memory ran out";
    return Result::kGaveUp;
  }
  // Only a view is kept, so the caller's text must stay alive and unchanged while Group is used.
  text_ = text;
  const int rc = pcre2_match(regex_.code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                             text.size(), 0, 0, data_->match, data_->context);
  if (rc >= 0) return Result::kYes;
  if (rc == PCRE2_ERROR_NOMATCH) return Result::kNo;
  *why = ErrorText(rc);
  return Result::kGaveUp;
}

std::string_view PathRegex::Matcher::Group(int n) const {
  if (n < 0 || static_cast<std::uint32_t>(n) >= pcre2_get_ovector_count(data_->match)) return {};
  const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_->match);
  // A group that took no part is unset, such as group 2 of "(a)|(b)" on "a". Group n has its start
  // at v[2n] and its end at v[2n + 1].
  if (v[2 * n] == PCRE2_UNSET || v[2 * n + 1] < v[2 * n]) return {};
  return text_.substr(v[2 * n], v[2 * n + 1] - v[2 * n]);
}

}  // namespace vek::suite
