/*
 * Ends the process on a fatal error after running the registered cleanups. VEKAtFatal adds to one
 * shared list that VEKCancelAtFatal removes from by id, and VEKFatalExit empties it before it
 * flushes stdio and calls the handler, then exit(). Nothing here takes a lock.
 */
#include "platform/VEKFatal.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Cleanup {
  int id;
  void (*fn)(void*);
  void* arg;
};

std::vector<Cleanup>& Cleanups() {
  // Never deleted, so cleanups can still be registered or run while exit() destroys static
  // objects.
  static std::vector<Cleanup>* list = new std::vector<Cleanup>();
  return *list;
}

VEKFatalHandler g_handler = nullptr;
int g_next_id = 1;

}  // namespace

void VEKFatalExit(int status) {
  // Run the cleanups newest first; each runs once even if one of them
  // ends up here again.
  auto& list = Cleanups();
  while (!list.empty()) {
    Cleanup c = list.back();
    list.pop_back();
    c.fn(c.arg);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_handler != nullptr) g_handler(status);
  std::exit(status);
}

VEKFatalHandler VEKSetFatalHandler(VEKFatalHandler handler) {
  VEKFatalHandler old = g_handler;
  g_handler = handler;
  return old;
}

int VEKAtFatal(void (*fn)(void* arg), void* arg) {
  int id = g_next_id++;
  Cleanups().push_back({id, fn, arg});
  return id;
}

void VEKCancelAtFatal(int id) {
  auto& list = Cleanups();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->id == id) {
      list.erase(it);
      return;
    }
  }
}
