#include "engine/VEKRecordEngine.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "run/RunParameters.h"
#include "engine/InteractionOperations.h"
#include "engine/ToolVariables.h"
#include "platform/VEKTrace.h"

namespace {

constexpr int kTraceLevel = 5;

// Sets text and length to a heap copy of argument n (length + 1 bytes, the
// terminating NUL included); leaves both alone when the argument is absent.
void CopyArgument(int n, char*& text, int& length) {
  const char* word = RunParameters::Argument(n);
  if (word == nullptr) return;
  std::size_t size = std::strlen(word);
  char* copy = static_cast<char*>(std::malloc(size + 1));
  if (copy == nullptr) std::abort();
  std::memcpy(copy, word, size + 1);
  std::free(text);
  text = copy;
  length = static_cast<int>(size);
}

// Leading white space, an optional sign, the decimal digits up to the first
// other character; 0 when there are none. Out-of-range values saturate.
int ParsePosition(const char* word) {
  long value = std::strtol(word, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReleaseArchive(VEKRecordArchive*& archive) {
  if (archive == nullptr) return;
  archive->CleanArchiving();
  archive->CloseArchiveBuffer();
  archive->CloseArchiving();
  delete archive;
  archive = nullptr;
}

}  // namespace

VEKRecordEngine::VEKRecordEngine() : DataBlocks(0) {
  char destination[16] = "STDOUT";
  TraceHandle = traopen("RecordDebug", 0, &TraceFlag, destination, 255,
                        "System traces for debug mode ");
  delete ChangedPath;
  ChangedPath = nullptr;
}

int VEKRecordEngine::Run() {
  // A run acts on its own arguments only, never on an earlier run's.
  vek::ClearToolVariables();

  switch (RunParameters::ToolMode()) {
    case vek::kToolChangePath:  // -ChangePath OLD NEW [IDENT]
      CopyArgument(1, _PFindPath, _PFindPathLg);
      CopyArgument(2, _PNewPath, _PNewPathLg);
      if (RunParameters::Argument(1) != nullptr)
        CopyArgument(3, _PIdent, _PIdentLg);
      break;
    case vek::kToolFindPath:  // -FindPath PATH
      CopyArgument(1, _PFindPath, _PFindPathLg);
      break;
    case vek::kToolFindCmd:  // -FindCmd TEXT
      CopyArgument(1, _PSubPath, _PSubPathLg);
      break;
    case vek::kToolChangeSubPath:  // -ChangeSubPath OLD NEW
      CopyArgument(1, _PFindPath, _PFindPathLg);
      CopyArgument(2, _PNewPath, _PNewPathLg);
      break;
    case vek::kToolChangeData:  // -ChangeData IDENT POS VALUE
      CopyArgument(1, _PIdent, _PIdentLg);
      if (const char* position = RunParameters::Argument(2))
        _PDataPos = ParsePosition(position);
      CopyArgument(3, _PNewData, _PNewDataLg);
      break;
    case vek::kToolDelete:  // -Delete IDENT
      CopyArgument(1, _PIdent, _PIdentLg);
      break;
    case vek::kToolDeleteSubPath:  // -DeleteSubPath TEXT
      CopyArgument(1, _PSubPath, _PSubPathLg);
      break;
    case vek::kToolChangeEvent:  // -ChangeEvent IDENT EVENT
      CopyArgument(1, _PIdent, _PIdentLg);
      CopyArgument(2, _PNewEvent, _PNewEventLg);
      break;
    case vek::kToolChangeDataString:  // -ChangeDataString OLD NEW
      _POldString = RunParameters::Argument(1);
      _PNewString = RunParameters::Argument(2);
      break;
    default:  // -Check has no arguments
      break;
  }

  if (TraceOn()) {
    if (_PFindPath != nullptr)
      traprint(TraceHandle, kTraceLevel,
               "Analyse _PFindPath= %s _PFindPathLg= %d\n", _PFindPath,
               _PFindPathLg);
    if (_PNewPath != nullptr)
      traprint(TraceHandle, kTraceLevel,
               "Analyse _PNewPath= %s _PNewPathLg= %d\n", _PNewPath,
               _PNewPathLg);
  }

  SourceStream = new VEKRecordStream(2);
  int fd = SourceStream->Open(2);
  if (TraceOn())
    traprint(TraceHandle, kTraceLevel, " open source fd = %d\n", fd);

  // The reading tools have no target.
  const int mode = RunParameters::ToolMode();
  if (mode != vek::kToolFindPath && mode != vek::kToolFindCmd &&
      mode != vek::kToolCheck) {
    TargetStream = new VEKRecordStream(1);
    fd = TargetStream->Open(1);
    if (TraceOn())
      traprint(TraceHandle, kTraceLevel, " open target fd = %d\n", fd);
  }

  return WalkTransactions();
}

VEKRecordEngine::~VEKRecordEngine() {
  ReleaseArchive(BlocArchive);
  ReleaseArchive(TransactionArchive);
  if (SourceStream != nullptr) {
    SourceStream->Close();
    delete SourceStream;
  }
  if (TargetStream != nullptr) {
    TargetStream->Close();
    delete TargetStream;
  }
  OutputArchive = nullptr;  // the walk owns it

  for (int i = 1; i <= DataBlocks.GetCount(); ++i) std::free(DataBlocks[i]);
  DataBlocks.RemoveAll(1);
  for (int i = 1; i <= ChangedDataBlocks.GetCount(); ++i) {
    if (ChangedDataBlocks[i] != nullptr) {
      std::free(ChangedDataBlocks[i]);
      ChangedDataBlocks[i] = nullptr;
    }
  }
  ChangedDataBlocks.RemoveAll(1);
}
