/*
 * Matches text with fnmatch(), where 0 means a match.
 */
#include "platform/VEKGlob.h"

#include <fnmatch.h>

bool VEKMatchGlob(const char* pattern, const char* text, bool path) {
  return ::fnmatch(pattern, text, path ? FNM_PATHNAME : 0) == 0;
}
