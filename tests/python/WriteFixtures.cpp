// Writes every record of the fixture catalogue into a folder, NAME.rec each,
// for the tests that are not written in C++.
#include <cstdio>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/TestUtil.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  for (const vektest::Fixture& f : vektest::FixtureRecords())
    vektest::WriteFile(std::string(argv[1]) + "/" + f.name + ".rec", f.bytes);
  return 0;
}
