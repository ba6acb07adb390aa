// Whole numbers as decimal text: the digits std::to_chars writes, with a
// '-' before a negative number, no sign, blank or leading zero otherwise,
// whatever the locale. Every writer of an integer as text appends it
// through here: to a std::string, or to a TextBuffer straight into its room.
#ifndef VEK_PLATFORM_INTEGERTEXT_H_
#define VEK_PLATFORM_INTEGERTEXT_H_

#include <charconv>
#include <concepts>
#include <cstddef>

namespace vek {

// The room WriteInteger needs: no integer of 64 bits or fewer has a longer
// text ("-9223372036854775808", "18446744073709551615").
constexpr std::size_t kIntegerTextSize = 20;

// Writes v at out, which has room for kIntegerTextSize characters, and
// returns the end of the text.
template <std::integral T>
  requires(!std::same_as<T, bool>)
inline char* WriteInteger(char* out, T v) {
  return std::to_chars(out, out + kIntegerTextSize, v).ptr;
}

// Appends v to out: anything with append(const char*, std::size_t), or a
// buffer that lends its room (Room(n), then Advance(k)).
template <typename Out, std::integral T>
  requires(!std::same_as<T, bool>)
inline void AppendInteger(Out* out, T v) {
  if constexpr (requires(Out* o) {
                  o->Room(kIntegerTextSize);
                  o->Advance(std::size_t{0});
                }) {
    char* const room = out->Room(kIntegerTextSize);
    out->Advance(static_cast<std::size_t>(WriteInteger(room, v) - room));
  } else {
    char digits[kIntegerTextSize];
    out->append(digits, static_cast<std::size_t>(WriteInteger(digits, v) - digits));
  }
}

}  // namespace vek

#endif  // VEK_PLATFORM_INTEGERTEXT_H_
