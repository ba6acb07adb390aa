// vekrec: the record tools for a whole suite of record files. The commands
// are in the table (CommandTable.cpp), their work in suite/.
#include "platform/VEKEndOnSignals.h"
#include "suite/CommandLine.h"
#include "tools/vekrec/CommandTable.h"

int main(int argc, char** argv) {
  // A signal removes the records being written, and their replacements
  // before they are renamed into place.
  VEKRemoveTemporaryFilesOnSignals();
  const int status = vek::suite::RunCommandLine(VekrecCommands(), VEK_VERSION, argc, argv);
  VEKAwaitEndOnSignal();  // a run cut short by a signal ends by it
  return status;
}
