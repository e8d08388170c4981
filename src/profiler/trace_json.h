#pragma once
// A trace capture as a Chrome trace-event JSON file (the JSON object form),
// which Perfetto, chrome://tracing and speedscope open:
// - one complete event ("ph":"X") per zone, with its start and duration in
//   microseconds since the capture began, on the track (tid) of the script
//   thread it ran on: 1 for the main thread, 2, 3... for coroutines in the
//   order they first ran;
// - an instant event ("ph":"i") "Frame N" at the start of every frame;
// - a counter ("ph":"C") "Lua heap" with the bytes in use at each frame start;
// - thread names ("ph":"M") and, under "otherData", what was captured and
//   whether the event cap cut it short.
// Zones nest per track: the profiler clock can step back by a few ticks (see
// ProfilerClock), and such a step reads as no time here.
#include <cstdint>
#include <cstdio>

class TraceRecorder;

struct TraceFileInfo {
  uint64_t ticksPerSecond;
  uint64_t framesRequested;
};

// Writes the whole file; false when a write fails.
bool writeTraceJson(const TraceRecorder& recorder, const TraceFileInfo& info, std::FILE* out);
