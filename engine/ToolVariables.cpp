#include "engine/ToolVariables.h"

#include <cstdlib>

int* TraceFlag = nullptr;
int TraceHandle = 0;

bool TraceOn() { return TraceFlag != nullptr && *TraceFlag != 0; }

char* _PFindPath = nullptr;
int _PFindPathLg = 0;
char* _PNewPath = nullptr;
int _PNewPathLg = 0;
char* _PSubPath = nullptr;
int _PSubPathLg = 0;
char* _PIdent = nullptr;
int _PIdentLg = 0;
int _PDataPos = 0;
char* _PNewData = nullptr;
int _PNewDataLg = 0;
char* _PNewEvent = nullptr;
int _PNewEventLg = 0;
VEKUnicodeString _POldString;
VEKUnicodeString _PNewString;
VEKRawCollPV ChangedDataBlocks(0);
VEKString* ChangedPath = nullptr;

namespace vek {
namespace {
void ClearText(char*& text, int& length) {
  std::free(text);
  text = nullptr;
  length = 0;
}
}  // namespace

void ClearToolVariables() {
  ClearText(_PFindPath, _PFindPathLg);
  ClearText(_PNewPath, _PNewPathLg);
  ClearText(_PSubPath, _PSubPathLg);
  ClearText(_PIdent, _PIdentLg);
  ClearText(_PNewData, _PNewDataLg);
  ClearText(_PNewEvent, _PNewEventLg);
  _PDataPos = 0;
  _POldString = static_cast<const char*>(nullptr);
  _PNewString = static_cast<const char*>(nullptr);
  delete ChangedPath;
  ChangedPath = nullptr;
}

}  // namespace vek
