// Placeholder until the walk lands: a run opens and closes the streams.
#include "engine/VEKRecordEngine.h"

int VEKRecordEngine::WalkTransactions() { return 0; }
