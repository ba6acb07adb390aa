// Writes the small record that the package test checks.
#include <cstdio>

#include "tests/support/RecordFixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.rec\n", argv[0]);
    return 2;
  }
  vektest::RecordBuilder record;
  record.Header().Transaction(
      {{"I1", "Main/Dialog/OK", "Activate", {vektest::IntItem(42)}}});
  record.WriteTo(argv[1]);
  return 0;
}
