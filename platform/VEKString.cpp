/*
 * Adds null checks and int positions over std::string: null text counts as empty when assigned or
 * appended, and a failed search or an out-of-range position gives -1 instead of npos or an
 * exception.
 */
#include "platform/VEKString.h"

#include <ostream>

VEKString::VEKString(const char* text) {
  if (text != nullptr) s_ = text;
}

VEKString::VEKString(const char* data, std::size_t n) {
  if (data != nullptr) s_.assign(data, n);
}

VEKString& VEKString::operator=(const char* text) {
  if (text == nullptr)
    s_.clear();
  else
    s_ = text;
  return *this;
}

VEKString VEKString::operator+(const VEKString& other) const {
  return VEKString(s_ + other.s_);
}

VEKString VEKString::operator+(const char* text) const {
  VEKString r(*this);
  r.Append(text);
  return r;
}

VEKString& VEKString::operator+=(const VEKString& other) {
  s_ += other.s_;
  return *this;
}

VEKString& VEKString::operator+=(const char* text) { return Append(text); }

VEKString& VEKString::Append(const char* text) {
  if (text != nullptr) s_ += text;
  return *this;
}

VEKString& VEKString::Append(const char* data, std::size_t n) {
  if (data != nullptr) s_.append(data, n);
  return *this;
}

int VEKString::Compare(const VEKString& other) const {
  // Reduces the library's result, of which only the sign is defined, to -1, 0 or 1.
  int c = s_.compare(other.s_);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int VEKString::FindPosition(const char* text, int start) const {
  if (text == nullptr || start < 0) return -1;
  // A start past the end finds nothing and gives -1; an empty text is found at start itself, up to
  // the length.
  std::size_t pos = s_.find(text, static_cast<std::size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int VEKString::ReplaceSubString(int position, int count, const char* text) {
  // A position equal to the length is allowed and appends. With "abcd", position 3, count 9 and
  // "X" the result is "abcX".
  if (position < 0 || static_cast<std::size_t>(position) > s_.size() ||
      count < 0)
    return -1;
  s_.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(count),
             text != nullptr ? text : "");
  return 0;
}

int VEKString::ReplaceSubString(const VEKString& text, const VEKString& by) {
  std::size_t pos = s_.find(text.s_);
  if (pos == std::string::npos) return -1;
  s_.replace(pos, text.s_.size(), by.s_);
  return static_cast<int>(pos);
}

std::ostream& operator<<(std::ostream& os, const VEKString& s) {
  // Written as a C string, so the output ends at the first NUL.
  return os << s.CastToCharPtr();
}
