// Shell wildcard patterns ('*', '?', '[...]', '\' quoting) matched against
// names and paths, as the shell matches them against file names.
#ifndef VEK_PLATFORM_VEKGLOB_H_
#define VEK_PLATFORM_VEKGLOB_H_

// True when text matches pattern. With path, '/' in text is matched only by
// a '/' in pattern (a '*' stays within one part of the path).
bool VEKMatchGlob(const char* pattern, const char* text, bool path);

#endif  // VEK_PLATFORM_VEKGLOB_H_
