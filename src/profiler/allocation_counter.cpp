/*
 * Defines the process's one script allocation counter, charging profileManager.
 */
#include "profiler/allocation_counter.h"

PROFILE_CONSTINIT AllocationCounter scriptAllocations{profileManager};
