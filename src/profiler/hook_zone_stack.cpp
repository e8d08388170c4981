/*
 * Holds the process's zone stack and the two parts of HookZoneStack that walk its records: leaving
 * a run at once, and the level search behind a return that is not the innermost record.
 */
#include "profiler/hook_zone_stack.h"

HookZoneStack hookZones;
HookZoneStack* activeHookZones = &hookZones;

void HookZoneStack::leaveFrom(size_t index) {
  // The first record with a zone holds the outermost zone being left, so going back to its parent
  // leaves every later zone too; zoneless records are skipped.
  for (size_t i = index; i < records_.size(); ++i) {
    if (records_[i].node != nullptr) {
      manager_.leaveTo(records_[i].node->parent);
      break;
    }
  }
  if (index < records_.size()) records_.resize(index);
}

const HookZoneStack::Record* HookZoneStack::innermostOf(const void* thread) const {
  for (size_t i = records_.size(); i-- > 0;) {
    if (records_[i].thread == thread) return &records_[i];
  }
  return nullptr;
}

void HookZoneStack::returnedSlowly(const void* thread, int level) {
  size_t outermost = records_.size();
  for (size_t i = records_.size(); i-- > 0;) {
    const Record& record = records_[i];
    if (record.thread != thread) continue;
    // Scanning innermost first on the thread: with its records at levels 2, 4, 5 and a return at
    // 3, levels 5 and 4 are taken and 2 stops the search, so leaveFrom drops those two and any
    // records of other threads above them.
    if (record.level < level) break;
    outermost = i;
    if (record.level == level) break;
  }
  leaveFrom(outermost);
}
