#pragma once
// The call tree as folded stacks, the input of flamegraph.pl, inferno and
// speedscope: one line per node, the zone names from the root's child down to
// the node joined by ';', a blank, and the node's self time in whole
// microseconds, from the damped averages of the last update (the same figures
// as the reports' self-time column). The time outside all zones is the line
// "<unprofiled>". Nodes whose self time rounds to 0 get no line.
//
// So that a name cannot break the format, ';' in a name becomes ',' and line
// breaks (CR, LF) become blanks.
#include <cstdint>
#include <string>

#include "profiler/profile_manager.h"

// The lines, each ending with "\n". `ticksPerSecond` converts the averages.
std::string foldedStacksText(const ProfileManager& manager, uint64_t ticksPerSecond);

// Writes the lines to the file at `path` (replacing it), or to standard output
// when `path` is null. Before the first update, or when the file cannot be
// opened, a line says so and nothing is written: false then.
bool outputFoldedStacks(const ProfileManager& manager, const char* path);
