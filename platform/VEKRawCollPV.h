// VEKRawCollPV: a list of untyped pointers. The list owns nothing: whoever
// appends a block frees it before RemoveAll.
#ifndef VEK_PLATFORM_VEKRAWCOLLPV_H_
#define VEK_PLATFORM_VEKRAWCOLLPV_H_

#include <cstddef>
#include <vector>

class VEKRawCollPV {
 public:
  explicit VEKRawCollPV(int initial_size = 0);

  void Append(void* p) { v_.push_back(p); }
  // 1-based; index must lie in 1..GetCount().
  void*& operator[](int index) { return v_[static_cast<std::size_t>(index - 1)]; }
  int GetCount() const { return static_cast<int>(v_.size()); }
  // Empties the list; the argument is kept for callers and ignored.
  void RemoveAll(int memory_handling);

 private:
  std::vector<void*> v_;
};

#endif  // VEK_PLATFORM_VEKRAWCOLLPV_H_
