#include "platform/VEKTemporaryName.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <ctime>

namespace vek {
namespace {

constexpr std::string_view kPart = ".part-";
constexpr std::size_t kSuffixSize = 6;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool InAlphabet(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Six characters of kAlphabet, from the system's random bytes; from the
// time, the process and a counter where it has none to give at once.
std::string RandomSuffix() {
  static std::atomic<unsigned long> counter{0};
  unsigned char bytes[kSuffixSize];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long v = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                      static_cast<unsigned long>(::getpid()) ^ (counter.fetch_add(1) << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ul + 1442695040888963407ul;
      b ^= static_cast<unsigned char>(v >> 33);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kAlphabet[b % 62]);
  return suffix;
}

// NAME of ".NAME.part-XXXXXX": base, cut short where the whole would be
// longer than dir's file system allows a name to be.
std::string NamedPrefix(const std::string& dir, const std::string& base) {
  constexpr std::size_t kAround = 1 + kPart.size() + kSuffixSize;
  long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  const auto room = static_cast<std::size_t>(limit) > kAround
                        ? static_cast<std::size_t>(limit) - kAround
                        : std::size_t{1};
  if (base.size() <= room) return base;
  std::size_t cut = room;
  while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  return base.substr(0, cut);
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) {
  std::string dir = ".";
  std::string base = target;
  if (const std::size_t slash = target.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : target.substr(0, slash);
    base = target.substr(slash + 1);
  }
  if (base.empty()) return {};
  const std::string prefix =
      (dir == "/" ? dir : dir + "/") + "." + NamedPrefix(dir, base) + std::string(kPart);
  std::string name;
  // A name in use is passed over; the caller's exclusive creation settles
  // a race with another writer.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + RandomSuffix();
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) break;
  }
  return name;
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + kPart.size() + kSuffixSize || name[0] != '.') return false;
  const std::size_t at = name.size() - kSuffixSize - kPart.size();
  if (name.substr(at, kPart.size()) != kPart) return false;
  for (const char c : name.substr(at + kPart.size()))
    if (!InAlphabet(c)) return false;
  return true;
}

}  // namespace vek
