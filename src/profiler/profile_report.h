#pragma once
// The profiler's two text reports: the call tree (one row per node, in tree
// order) and the sorted list (one row per zone, largest average self time
// first), built from the averages of the last update.
//
// Every row is 79 characters: the name field (40), then a blank, calls (6), a
// blank, self time (15) and total time (15) with their units and percentages,
// separated by blanks. Zones whose times are estimated from samples show a
// dash for calls, which the sampler does not count. A figure too wide for its field is written compactly
// (32.8k, 8.31M) so that every column keeps its place. Rows are joined by "\n"; there is none after the last.
// A report over k entries is built in 80 * (k + 1) bytes, header row included,
// ending with a zero byte.
//
// The memory variant adds two columns of 12 after total time: the bytes the
// script allocated in the entry itself and with its children ("self alloc",
// "total alloc"), each a figure (8), a blank and its unit (B, KB, MB, GB of
// 1024), damped per-update averages like the times. Its rows are 103
// characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "profiler/profile_manager.h"

constexpr int reportNameWidth = 40;
constexpr int reportNumbersWidth = 39;  // from the blank after the name field
constexpr int reportRowLength = reportNameWidth + reportNumbersWidth;

constexpr int reportMemoryWidth = 24;

enum class ReportColumns {
  Time,             // calls, self time, total time
  TimeAndMemory,    // the same, then self and total bytes allocated
};

constexpr int reportRowLengthWith(ReportColumns columns) {
  return reportRowLength + (columns == ReportColumns::TimeAndMemory ? reportMemoryWidth : 0);
}

constexpr size_t reportBufferSize(uint32_t entries, ReportColumns columns = ReportColumns::Time) {
  return size_t(reportRowLengthWith(columns) + 1) * (entries + 1);
}

struct TimeUnit {
  float threshold;  // in ticks: the unit is used for times above it
  float factor;     // units per tick
  const char* suffix;
};

// The largest unit whose threshold the time (in ticks) exceeds; "ns" for zero
// or a time that is not a number. The unit table is built from the tick rate on
// first use and kept.
const TimeUnit& pickTimeUnit(float ticks);

// Makes the next pickTimeUnit rebuild the table; for a changed tick source.
void forgetTimeUnits();

struct ByteUnit {
  float bytes;  // bytes in one unit
  const char* suffix;
};

// The largest unit (B, KB, MB, GB) of which `bytes` holds at least one; "B"
// below 1 KB, for zero, or for a value that is not a number.
const ByteUnit& pickByteUnit(float bytes);

// The message to give instead of a report, or null when a report can be given.
const char* unavailableReason(const ProfileManager& manager);

// `buffer` holds reportBufferSize(nodeCount, columns) bytes.
void writeTreeReport(const ProfileManager& manager, char* buffer, ReportColumns columns = ReportColumns::Time);
// The header and the first `maxNodes` node rows of the call tree, with a name
// field `nameWidth` characters wide (rows are nameWidth + 39 long, and 24 more
// with the memory columns), joined by "\n" with none after the last and no
// terminator. `buffer` holds (row length + 1) * (maxNodes + 1) bytes and
// maxNodes is at most nodeCount. Returns the end of the text. Nodes after the
// rows written are not visited.
char* writeTreeRows(const ProfileManager& manager, uint32_t maxNodes, int nameWidth, char* buffer,
                    ReportColumns columns = ReportColumns::Time);
// `buffer` holds reportBufferSize(zoneCount, columns) bytes. Writes the zones
// in their list order; it does not sort.
void writeFlatReport(const ProfileManager& manager, char* buffer, ReportColumns columns = ReportColumns::Time);

// Orders the zones after rootZone by self-time average, largest first, and sets
// zoneTail. Tied zones do not keep their order: they move on every sort.
void sortZones(ProfileManager& manager);

// The call tree, or the message. Does not sort.
std::string treeReportText(const ProfileManager& manager, ReportColumns columns = ReportColumns::Time);
// The first rows of the call tree (writeTreeRows), or the message; for a view
// that shows only part of a large tree.
std::string treeReportHead(const ProfileManager& manager, uint32_t maxNodes, int nameWidth);
// The sorted list (sorting the zones first), or the message.
std::string flatReportText(ProfileManager& manager, ReportColumns columns = ReportColumns::Time);

// Writes the sorted list and the call tree, each followed by "\n\n" (or only
// the message and "\n\n"), to the file at `path`, replacing it, or to standard
// output when `path` is null. False only when the file cannot be opened.
bool outputReports(ProfileManager& manager, const char* path, ReportColumns columns = ReportColumns::Time);
