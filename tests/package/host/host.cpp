// Runs one tool through the installed library; the exit status is the
// outcome of the run.
#include <VEKRecordToolsAdapter.h>

int main(int argc, char** argv) {
  if (LibraryMarker() != 1) return 10;
  VEKRecordToolsAdapter adapter(argc, argv);
  if (adapter.ExecuteTools(argc, argv) != 0) return 11;
  return VEKRecordToolsAdapter::LastRunOutcome();
}
