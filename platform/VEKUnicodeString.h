// VEKUnicodeString: text in the local 8-bit encoding, which is UTF-8.
//
// It keeps the bytes it was made from, valid UTF-8 or not: ConvertToChar,
// ReplaceSubString and ReplaceAll never change bytes they do not replace.
// Characters are counted and converted on one rule: a valid UTF-8 sequence
// is one character; any other byte is one character, the Latin-1 character
// of that value. ConvertToUTF8 therefore always gives valid UTF-8.
#ifndef VEK_PLATFORM_VEKUNICODESTRING_H_
#define VEK_PLATFORM_VEKUNICODESTRING_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/VEKExport.h"

class VEK_EXPORT VEKUnicodeString {
 public:
  VEKUnicodeString() = default;
  VEKUnicodeString(const char* text);  // null gives an empty string
  VEKUnicodeString(const char* data, std::size_t n);
  explicit VEKUnicodeString(std::string bytes) : s_(std::move(bytes)) {}

  VEKUnicodeString& operator=(const char* text);  // null gives empty

  const char* CastToCharPtr() const { return s_.c_str(); }
  const char* ConvertToChar() const { return s_.c_str(); }
  int GetLengthInByte() const { return static_cast<int>(s_.size()); }
  int GetLengthInChar() const;

  // Writes the text as UTF-8 into buffer, which holds *n bytes (four a
  // character and one for the NUL always suffice). On return *n is the
  // number of bytes written, the NUL not counted. Returns 0, or -1 when the
  // buffer is too small (then *n is 0 and the buffer is untouched).
  int ConvertToUTF8(char* buffer, std::size_t* n) const;
  std::string ToUTF8() const;

  // Sets the string to the number formatted with a printf format for that
  // type ("%d" for int, "%g" for double). Returns 0.
  int BuildFromNum(int value, const char* format);
  int BuildFromNum(double value, const char* format);

  // Converts the whole text to a number: formats "%d" (int, long), "%u"
  // (unsigned long, 32 bits; a negative number wraps as in C), "%le"
  // (double). Leading white space is allowed, nothing after the number.
  // Returns 0 when the whole text converted and the value fits; -1
  // otherwise, and then *value is left unchanged.
  int ConvertToNum(int* value, const char* format) const;
  int ConvertToNum(long* value, const char* format) const;
  int ConvertToNum(unsigned long* value, const char* format) const;
  int ConvertToNum(double* value, const char* format) const;

  // Byte position of text at or after start, negative when absent. mode 1
  // compares ASCII letters without regard to case; mode 0 exactly.
  int SearchSubString(const VEKUnicodeString& text, int start, int mode) const;

  // Replaces the first occurrence of search. Returns its byte position, or
  // -1 (string unchanged) when search does not occur. An empty search
  // occurs at position 0.
  int ReplaceSubString(const VEKUnicodeString& search,
                       const VEKUnicodeString& by);
  // Replaces every occurrence, left to right, without scanning inserted
  // text again. Returns the number of replacements; an empty search
  // replaces nothing.
  int ReplaceAll(const VEKUnicodeString& search, const VEKUnicodeString& by);

  const std::string& bytes() const { return s_; }

 private:
  std::string s_;
};

namespace vek {
// Length in bytes of the valid UTF-8 sequence at [p, limit), or 0 when the
// byte at p does not start one.
std::size_t Utf8SequenceLength(const unsigned char* p,
                               const unsigned char* limit);
// Appends the UTF-8 form of bytes to out, by the rule above.
void AppendAsUtf8(std::string* out, std::string_view bytes);
}  // namespace vek

#endif  // VEK_PLATFORM_VEKUNICODESTRING_H_
