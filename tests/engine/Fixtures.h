// Pieces of damaged records that the engine's tests put where they want
// them. The records every test runs over are in tests/support/Fixtures.h.
#ifndef VEK_TESTS_ENGINE_FIXTURES_H_
#define VEK_TESTS_ENGINE_FIXTURES_H_

#include <string>

namespace enginetest {

// A bloc whose last data item claims more bytes than the bloc has left.
std::string OverrunBloc();

}  // namespace enginetest

#endif  // VEK_TESTS_ENGINE_FIXTURES_H_
