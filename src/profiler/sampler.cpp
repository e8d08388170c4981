#include "profiler/sampler.h"

void chargeSample(ProfileManager& manager, ProfileNode* anchor, ZoneSite* const* path, size_t length,
                  uint64_t ticks) {
  if (length == 0) return;
  ProfileNode* node = anchor;
  for (size_t i = 0; i < length; ++i) {
    node = manager.childNode(node, *path[i]);
    node->estimated = true;
    node->zone->estimated = true;
  }
  node->pendingTicks += ticks;
  // May wrap below zero for a while; the update counts a sum below zero as none.
  anchor->pendingTicks -= ticks;
}
