/*
 * Reserves room without adding entries; emptying drops the pointers, never their blocks.
 */
#include "platform/VEKRawCollPV.h"

VEKRawCollPV::VEKRawCollPV(int initial_size) {
  if (initial_size > 0) v_.reserve(static_cast<std::size_t>(initial_size));
}

void VEKRawCollPV::RemoveAll(int /*memory_handling*/) {
  v_.clear();
  v_.shrink_to_fit();
}
