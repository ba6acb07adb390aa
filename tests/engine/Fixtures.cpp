/*
 * Builds a damaged bloc from well-formed items plus a raw tail.
 */
#include "tests/engine/Fixtures.h"

#include "tests/engine/EngineTestSupport.h"

namespace enginetest {

using namespace vektest;  // the fixture API

std::string OverrunBloc() {
  // The tail claims 5 bytes but holds 2; splitting the literal keeps "ab" out of the \x05 escape.
  return EncodeMemory(EncodeItem(1, "I2") + EncodeItem(1, "Dlg/Bad") +
                      EncodeItem(1, "Push") + EncodeItem(IntItem(5)) +
                      std::string("\x01\x05" "ab", 4));
}

}  // namespace enginetest
