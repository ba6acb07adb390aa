// VEKString: an 8-bit byte string. One character is one byte. It may hold
// NULs; CastToCharPtr() is always NUL-terminated.
#ifndef VEK_PLATFORM_VEKSTRING_H_
#define VEK_PLATFORM_VEKSTRING_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/VEKExport.h"

class VEK_EXPORT VEKString {
 public:
  VEKString() = default;
  VEKString(const char* text);  // null gives an empty string
  VEKString(const char* data, std::size_t n);
  explicit VEKString(std::string text) : s_(std::move(text)) {}

  VEKString& operator=(const char* text);  // null gives an empty string

  VEKString operator+(const VEKString& other) const;
  VEKString operator+(const char* text) const;
  VEKString& operator+=(const VEKString& other);
  VEKString& operator+=(const char* text);
  VEKString& Append(const char* text);
  VEKString& Append(const char* data, std::size_t n);

  int GetLengthInChar() const { return static_cast<int>(s_.size()); }
  int length() const { return static_cast<int>(s_.size()); }

  const char* CastToCharPtr() const { return s_.c_str(); }
  const char* getUnicodeString() const { return s_.c_str(); }

  // 0 when equal, negative or positive by byte order otherwise.
  int Compare(const VEKString& other) const;
  int compare(const VEKString& other) const { return Compare(other); }

  // Byte position of the first occurrence of text at or after start;
  // negative when absent.
  int FindPosition(const char* text, int start) const;

  // Puts text in place of count bytes at position. Returns 0, or -1 (string
  // unchanged) when position is outside the string; count is cut to what
  // remains.
  int ReplaceSubString(int position, int count, const char* text);
  // Replaces the first occurrence of text by by. Returns the position of the
  // replacement, or -1 (string unchanged) when text does not occur. An
  // empty text occurs at position 0.
  int ReplaceSubString(const VEKString& text, const VEKString& by);

  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }

 private:
  std::string s_;
};

VEK_EXPORT std::ostream& operator<<(std::ostream& os, const VEKString& s);

namespace vek {
// A record text as a zero-terminated string sees it: up to its first NUL.
inline std::string_view UpToNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}
}  // namespace vek

#endif  // VEK_PLATFORM_VEKSTRING_H_
