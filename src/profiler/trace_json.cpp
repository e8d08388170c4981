/*
 * Writes a finished recorder as a JSON trace in the Chrome trace-event format. The output holds,
 * in order: metadata naming the process and one thread per track, an instant event and heap
 * counter per frame, a counter of allocated bytes, and one complete event per zone span. A closing
 * instant and a summary under otherData follow. JsonFile builds the text in a buffer flushed past
 * 1 MiB, and converts ticks to microseconds since the recorder's start tick. rebuildSpans turns
 * the recorder's flat enter and leave events into spans first.
 */
#include "profiler/trace_json.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "profiler/json_text.h"
#include "profiler/profile_manager.h"
#include "profiler/trace_recorder.h"

namespace {

// A zone's run, rebuilt from its enter and leave events.
struct Span {
  const ProfileZone* zone;
  uint32_t track;
  uint64_t start;
  uint64_t end;
  uint64_t startBytes;  // the allocation total when the zone was entered and left
  uint64_t endBytes;
};

// Pairs every enter with the leave that ends it. A leave names the depth it
// returns to, so one leave can end several zones; zones still open when the
// recording stopped end there. Times never go backwards, so spans nest.
std::vector<Span> rebuildSpans(const TraceRecorder& recorder) {
  // An open zone's depth and its index in spans; the stack holds them from shallowest to deepest.
  struct Open {
    uint32_t depth;
    size_t span;
  };
  std::vector<Span> spans;
  std::vector<Open> open;
  uint64_t now = recorder.startTick();
  uint64_t bytes = recorder.allocationOrigin();
  // Ends every open zone deeper than depth, at the current tick and allocation total.
  const auto closeDeeperThan = [&](uint32_t depth) {
    while (!open.empty() && open.back().depth > depth) {
      spans[open.back().span].end = now;
      spans[open.back().span].endBytes = bytes;
      open.pop_back();
    }
  };
  for (size_t i = 0; i < recorder.eventCount(); ++i) {
    const TraceEvent& event = recorder.event(i);
    // Taking the maximum keeps time from running backwards when an event's tick is lower than the
    // last.
    now = std::max(now, event.tick);
    bytes = event.bytes;
    if (event.zone != nullptr) {
      // An enter at depth d first ends any zone at depth d or deeper still open. With zones at
      // depths 2 and 3 open, an enter at 3 ends the old 3.
      closeDeeperThan(event.depth - 1);
      open.push_back({event.depth, spans.size()});
      spans.push_back({event.zone, event.track, now, now, bytes, bytes});
    } else {
      // A leave back to depth 1 with zones at 1, 2 and 3 open ends those at 3 and 2.
      closeDeeperThan(event.depth);
    }
  }
  // Zones open at the end close at the later of the last event and the recorder's zone end tick.
  now = std::max(now, recorder.zonesEndTick());
  closeDeeperThan(0);
  return spans;
}

class JsonFile {
 public:
  JsonFile(std::FILE* out, const TraceFileInfo& info, uint64_t origin)
      : out_(out), rate_(info.ticksPerSecond), origin_(origin) {
    buffer_.reserve(kFlushAt + 4096);
  }

  std::string& text() { return buffer_; }

  // Ticks since the origin as microseconds with three decimals.
  void microseconds(uint64_t ticks) {
    // The 128-bit product is needed because ticks times 10^9 passes 2^64 after about 1.8e10 ticks,
    // some 6 s at 3 GHz. A rate of 0 gives 0.
    const uint64_t nanoseconds = rate_ == 0 ? 0 : uint64_t((unsigned __int128)ticks * 1000000000u / rate_);
    char digits[32];
    // 1234567 ns become "1234.567" microseconds.
    const int length = std::snprintf(digits, sizeof digits, "%llu.%03llu",
                                     (unsigned long long)(nanoseconds / 1000), (unsigned long long)(nanoseconds % 1000));
    buffer_.append(digits, size_t(length));
  }
  // A tick before the origin is written as 0.
  void timestamp(uint64_t tick) { microseconds(tick > origin_ ? tick - origin_ : 0); }

  void number(long long value) { buffer_ += std::to_string(value); }

  // Ends one event: a comma before the next, a flush now and then.
  void endEvent() {
    buffer_ += ",\n";
    if (buffer_.size() >= kFlushAt) flush();
  }

  bool flush() {
    // A failed write stays recorded: later flushes still empty the buffer but return false.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) failed_ = true;
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr size_t kFlushAt = size_t(1) << 20;
  std::FILE* out_;
  std::string buffer_;
  uint64_t rate_;
  uint64_t origin_;
  bool failed_ = false;
};

// The sort index equals the tid, so viewers order the tracks by number.
void writeThreadName(JsonFile& file, uint32_t tid, const std::string& name) {
  std::string& text = file.text();
  text += "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":";
  file.number(tid);
  text += ",\"args\":{\"name\":";
  appendJsonString(text, name);
  text += "}}";
  file.endEvent();
  text += "{\"name\":\"thread_sort_index\",\"ph\":\"M\",\"pid\":1,\"tid\":";
  file.number(tid);
  text += ",\"args\":{\"sort_index\":";
  file.number(tid);
  text += "}}";
  file.endEvent();
}

}  // namespace

bool writeTraceJson(const TraceRecorder& recorder, const TraceFileInfo& info, std::FILE* out) {
  JsonFile file(out, info, recorder.startTick());
  std::string& text = file.text();
  text += "{\"traceEvents\":[\n";
  text += "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"strobe\"}}";
  file.endEvent();
  writeThreadName(file, 1, "Lua main thread");
  // Track 0 is tid 1, the main thread; track n is tid n+1.
  for (size_t track = 1; track < recorder.trackCount(); ++track)
    writeThreadName(file, uint32_t(track + 1), "Lua coroutine " + std::to_string(track));

  const std::vector<TraceFrame>& frames = recorder.frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    text += "{\"name\":\"Frame ";
    file.number((long long)(i + 1));
    text += "\",\"ph\":\"i\",\"s\":\"g\",\"ts\":";
    file.timestamp(frames[i].tick);
    text += ",\"pid\":1,\"tid\":1}";
    file.endEvent();
    // A negative heap size is left out as unknown.
    if (frames[i].heapBytes >= 0) {
      text += "{\"name\":\"Lua heap\",\"ph\":\"C\",\"ts\":";
      file.timestamp(frames[i].tick);
      text += ",\"pid\":1,\"tid\":1,\"args\":{\"bytes\":";
      file.number(frames[i].heapBytes);
      text += "}}";
      file.endEvent();
    }
  }

  // With the script's memory counted, a counter of the bytes it allocated
  // since the capture began, at every event where the sum moved.
  const bool allocationsCounted =
      recorder.eventCount() > 0 && recorder.event(recorder.eventCount() - 1).bytes != recorder.allocationOrigin();
  if (allocationsCounted) {
    uint64_t shown = recorder.allocationOrigin();
    uint64_t now = recorder.startTick();
    for (size_t i = 0; i < recorder.eventCount(); ++i) {
      const TraceEvent& event = recorder.event(i);
      now = std::max(now, event.tick);
      if (event.bytes == shown) continue;
      shown = event.bytes;
      text += "{\"name\":\"Script allocations\",\"ph\":\"C\",\"ts\":";
      file.timestamp(now);
      text += ",\"pid\":1,\"tid\":1,\"args\":{\"bytes\":";
      file.number((long long)(shown - recorder.allocationOrigin()));
      text += "}}";
      file.endEvent();
    }
  }

  // Each zone's name is escaped once.
  std::unordered_map<const ProfileZone*, std::string> names;
  const std::vector<Span> spans = rebuildSpans(recorder);
  for (const Span& span : spans) {
    // The first span of a zone inserts an empty string, which fresh then fills with the escaped
    // name.
    auto [name, fresh] = names.try_emplace(span.zone);
    if (fresh) appendJsonString(name->second, span.zone->name != nullptr ? span.zone->name : "<unnamed>");
    text += "{\"name\":";
    text += name->second;
    text += ",\"ph\":\"X\",\"ts\":";
    file.timestamp(span.start);
    text += ",\"dur\":";
    // end never precedes start, since rebuildSpans only moves time forwards.
    file.microseconds(span.end - span.start);
    text += ",\"pid\":1,\"tid\":";
    file.number(span.track + 1);
    if (allocationsCounted) {
      text += ",\"args\":{\"allocated bytes\":";
      file.number((long long)(span.endBytes - span.startBytes));
      text += '}';
    }
    text += '}';
    file.endEvent();
  }

  // The last event's comma is taken by this closing entry.
  text += "{\"name\":\"Capture end\",\"ph\":\"i\",\"s\":\"g\",\"ts\":";
  // The capture end is never placed before the capture's start.
  file.timestamp(std::max(recorder.endTick(), recorder.startTick()));
  text += ",\"pid\":1,\"tid\":1}\n],\n\"displayTimeUnit\":\"ms\",\n\"otherData\":{";
  text += "\"producer\":\"strobe\",\"clock\":\"profiler clock (the script hook's own time left out), microseconds\"";
  text += ",\"framesRequested\":";
  file.number((long long)info.framesRequested);
  text += ",\"framesRecorded\":";
  file.number((long long)frames.size());
  text += ",\"zoneEvents\":";
  file.number((long long)recorder.eventCount());
  text += ",\"zoneEventCap\":";
  file.number((long long)recorder.eventCap());
  text += ",\"truncated\":";
  text += recorder.truncated() ? "true" : "false";
  if (recorder.truncated()) {
    text += ",\"truncatedInFrame\":";
    file.number((long long)recorder.framesBeforeCap());
  }
  text += "}}\n";
  // False when any write failed; closing the file is left to the caller.
  return file.flush();
}
