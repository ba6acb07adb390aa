// Distinct byte strings numbered in the order first seen: their bytes in
// one buffer, found through an open-addressing table kept at most half full.
// A census meets a key for nearly every interaction, and on some suites
// nearly every key is new: a node and a copy a key would cost more than the
// keys themselves.
#ifndef VEK_API_KEYTABLE_H_
#define VEK_API_KEYTABLE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::suite {

class KeyTable {
 public:
  // The key's number, and whether it is new.
  std::pair<std::uint32_t, bool> Insert(std::string_view key) {
    const std::uint32_t hash = Hash(key);
    if (slots_.empty()) slots_.assign(64, 0);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
      const std::uint32_t s = slots_[at];
      if (s == 0) break;
      const Entry& e = entries_[s - 1];
      if (e.hash == hash && Key(s - 1) == key) return {s - 1, false};
    }
    if (entries_.size() >= 0xFFFFFFFEu) throw std::bad_alloc();
    const auto k = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({bytes_.size(), key.size(), hash});
    bytes_.append(key);
    if (entries_.size() * 2 >= slots_.size()) {
      std::vector<std::uint32_t>(slots_.size() * 2, 0).swap(slots_);
      mask = slots_.size() - 1;
      for (std::uint32_t j = 0; j < entries_.size(); ++j) Place(j, mask);
    } else {
      slots_[at] = k + 1;
    }
    return {k, true};
  }
  std::string_view Key(std::uint32_t k) const {
    const Entry& e = entries_[k];
    return std::string_view(bytes_).substr(e.at, e.size);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t at, size;
    std::uint32_t hash;
  };
  static std::uint32_t Hash(std::string_view key) {
    const std::size_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
  }
  void Place(std::uint32_t k, std::size_t mask) {
    for (std::size_t at = entries_[k].hash & mask;; at = (at + 1) & mask)
      if (slots_[at] == 0) {
        slots_[at] = k + 1;
        return;
      }
  }
  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace vek::suite

#endif  // VEK_API_KEYTABLE_H_
