// The capture's core without a script runtime: names escaped into JSON that a
// real parser reads back, zone events paired into complete events that nest
// per track, the event cap, and a clock that steps back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "profiler/json_text.h"
#include "profiler/trace_json.h"
#include "profiler/trace_recorder.h"
#include "profiler_fixture.h"
#include "trace_file.h"

namespace {

// One input to appendJsonString: the label is printed when a check fails, and decoded is the text
// a parser must produce, equal to raw whenever raw is already well-formed text.
struct EscapeCase {
  const char* label;
  std::string raw;
  std::string decoded;  // what a parser must read back
};

// Each raw string is escaped by appendJsonString, and nlohmann's parser must both accept the
// result and read back decoded. As the cases show, every byte of an ill-formed sequence becomes
// its own replacement: the three-byte surrogate reads back as three replacements and the cut
// two-byte sequence as two.
TEST(JsonText, EveryByteStringParsesBackAsItsTextWithInvalidBytesReplaced) {
  // The bytes a parser yields in place of each rejected input byte.
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<EscapeCase> cases = {
      {"plain", "@res/main.lua(12):foo", "@res/main.lua(12):foo"},
      {"quote and backslash", "@x\"y\\z.lua", "@x\"y\\z.lua"},
      {"control bytes", std::string("a\x01\x1f\x7f\tb\n\r", 8), std::string("a\x01\x1f\x7f\tb\n\r", 8)},
      {"nul byte", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"valid UTF-8, 2 to 4 bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation and 0xFF", "a\x80\xFF" "b", "a" + replacement + replacement + "b"},
      {"sequence cut by the end", "a\xE2\x82", "a" + replacement + replacement},
      {"overlong slash", "\xC0\xAF", replacement + replacement},
      {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
  };
  for (const EscapeCase& c : cases) {
    std::string json;
    appendJsonString(json, c.raw);
    nlohmann::json parsed;
    // ASSERT stops at the first unparsable output and prints the escaped text, so a bad escape is
    // visible before the decoded comparison runs.
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(json)) << c.label << ": " << json;
    EXPECT_EQ(parsed.get<std::string>(), c.decoded) << c.label;
  }
}

// Tests attach a recorder so the manager's zone events reach it, drive the fake clock, then call
// write, which serializes the recorder and parses it back. Checks therefore see the JSON a trace
// reader would see, not the recorder's internals.
class TraceWriter : public ProfilerTest {
 protected:
  // Records into `recorder` through the fixture's manager.
  void attach(TraceRecorder& recorder) { manager.recorder = &recorder; }

  // Detaches first so nothing more reaches the recorder while it is written. It then writes into
  // an open_memstream buffer, which holds the text only after fclose flushes it, and parses the
  // copy.
  TraceFile write(TraceRecorder& recorder, uint64_t framesRequested = 1) {
    manager.recorder = nullptr;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions that return
    // void.
    EXPECT_TRUE(writeTraceJson(recorder, {FakeClock::rate, framesRequested}, out));
    std::fclose(out);
    const std::string json(text, size);
    std::free(text);
    return TraceFile::parse(json);
  }

  // A site name holding a double quote, which the writer must escape for the span name to parse
  // back intact.
  ZoneSite quoted{"@res/\"q\".lua(3):f"};
};

TEST_F(TraceWriter, ZonesBecomeCompleteEventsWithTheirTimesInMicroseconds) {
  // Creating the recorder after this entry keeps the activating zone out of the capture.
  manager.enterZone(a);  // the manager's first entry activates it
  manager.leaveZone();
  // The recorder starts at the current tick and stack depth; span times are measured from here, so
  // A starts at 0, and one fake tick reads as one microsecond.
  TraceRecorder recorder(this, FakeClock::now, manager.currentNode->depth);
  attach(recorder);
  const uint64_t origin = FakeClock::now;
  recorder.frameStarted(FakeClock::now, 4096);
  manager.enterZone(a);  // A [0, 100)
  advance(10);
  manager.enterZone(b);  // B [10, 40)
  advance(30);
  manager.leaveZone();
  manager.enterZone(quoted);  // the quoted name [40, 100), left with A at once
  // quoted sits under A, so two parents up is the node above A; leaveTo closes quoted and A
  // together at tick 100.
  ProfileNode* outer = manager.currentNode->parent->parent;
  advance(60);
  manager.leaveTo(outer);
  advance(5);
  recorder.frameStarted(FakeClock::now, 8192);
  spend(c, 7);  // C [105, 112)
  recorder.finish(FakeClock::now);
  // 10 + 30 + 60 + 5 + 7 = 112 ticks.
  ASSERT_EQ(FakeClock::now - origin, 112u);

  const TraceFile trace = write(recorder, 2);
  ASSERT_EQ(trace.spans.size(), 4u);
  const std::vector<TraceSpan> expected = {
      {"A", 1, 0, 100}, {"B", 1, 10, 30}, {"@res/\"q\".lua(3):f", 1, 40, 60}, {"C", 1, 105, 7}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(trace.spans[i].name, expected[i].name) << i;
    EXPECT_EQ(trace.spans[i].tid, expected[i].tid) << i;
    EXPECT_DOUBLE_EQ(trace.spans[i].ts, expected[i].ts) << i;
    EXPECT_DOUBLE_EQ(trace.spans[i].dur, expected[i].dur) << i;
  }
  ASSERT_EQ(trace.frameStarts.size(), 2u);
  // The second frame starts at 10 + 30 + 60 + 5 = 105; the heap counter takes frameStarted's
  // second argument.
  EXPECT_DOUBLE_EQ(trace.frameStarts[1], 105);
  EXPECT_EQ(trace.heapBytes, (std::vector<double>{4096, 8192}));
  EXPECT_EQ(trace.other["framesRecorded"], 2);
  EXPECT_EQ(trace.other["truncated"], false);
  EXPECT_EQ(trace.nestingFault(), "");
}

// Run twice on one counter. If nothing is counted during a capture, no span carries the argument
// (-1) and the counter is empty. Otherwise, A's 150 includes the 50 allocated in B, C gets 0, and
// the counter gives running sums.
TEST_F(TraceWriter, CountedAllocationsGoToEachZoneAndToARunningCounter) {
  AllocationCounter allocations(manager);
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "counting" : "not counting");
    manager.enterZone(a);
    manager.leaveZone();
    // Counted before the recorder exists, so the sums start at 100, not 107.
    allocations.resized(0, 7);  // before the capture: not in it
    TraceRecorder recorder(this, FakeClock::now, manager.currentNode->depth);
    recorder.countAllocations(&allocations);
    attach(recorder);
    recorder.frameStarted(FakeClock::now, 0);
    manager.enterZone(a);  // A allocates 100 itself and 50 in B
    advance(1);
    if (counting) allocations.resized(0, 100);
    manager.enterZone(b);
    advance(1);
    if (counting) allocations.resized(20, 70);
    // Growth from 20 to 70 counts 50; shrinking from 70 to 10 adds nothing.
    if (counting) allocations.resized(70, 10);  // shrinking counts nothing
    manager.leaveZone();
    manager.leaveZone();
    spend(c, 1);  // C allocates nothing
    recorder.finish(FakeClock::now);

    const TraceFile trace = write(recorder);
    ASSERT_EQ(trace.spans.size(), 3u);
    const std::vector<double> allocated = counting ? std::vector<double>{150, 50, 0} : std::vector<double>{-1, -1, -1};
    for (size_t i = 0; i < allocated.size(); ++i) EXPECT_EQ(trace.spans[i].allocated, allocated[i]) << trace.spans[i].name;
    const std::vector<double> sums = counting ? std::vector<double>{100, 150} : std::vector<double>{};
    EXPECT_EQ(trace.allocations, sums);
  }
}

// Tracks are keyed by the pointer passed to switchThread: this is track 1, the first other pointer
// is track 2, and each gets a thread-name event.
TEST_F(TraceWriter, AnotherThreadsZonesGoOnTheirOwnTrackAndTheFrameReturnsToTheMain) {
  spend(a, 1);
  TraceRecorder recorder(this, FakeClock::now, 0);
  attach(recorder);
  int coroutine = 0;
  // A heap of -1 is unknown, so no heap counter event is written.
  recorder.frameStarted(FakeClock::now, -1);
  manager.enterZone(a);
  recorder.switchThread(&coroutine);
  spend(b, 20);  // on the coroutine, inside A on the manager's one stack
  recorder.switchThread(this);
  spend(c, 5);
  manager.leaveZone();
  recorder.switchThread(&coroutine);  // left there: the next frame starts on the main thread
  recorder.frameStarted(FakeClock::now, -1);
  spend(d, 3);
  recorder.finish(FakeClock::now);

  const TraceFile trace = write(recorder);
  ASSERT_EQ(trace.spans.size(), 4u);
  EXPECT_EQ(trace.spans[1].name, "B");
  EXPECT_EQ(trace.spans[1].tid, 2);
  // Spans 0, 2 and 3 are A, C and D; D is on track 1 although the last switch went to the
  // coroutine.
  for (size_t i : {0, 2, 3}) EXPECT_EQ(trace.spans[i].tid, 1) << trace.spans[i].name;
  EXPECT_EQ(trace.threadNames.at(2), "Lua coroutine 1");
  EXPECT_EQ(trace.threadNames.at(1), "Lua main thread");
  EXPECT_TRUE(trace.heapBytes.empty()) << "an unknown heap gets no counter";
  EXPECT_EQ(trace.nestingFault(), "");
}

// The cap is 3 events. A's enter and leave use two, and B's enter the third. C's enter hits the
// cap: C is dropped and B is closed at that tick (duration 4), which eventCount does not count.
// Frames keep being recorded.
TEST_F(TraceWriter, AtTheCapZonesStopFramesGoOnAndOpenZonesEndAtTheCap) {
  spend(a, 1);
  TraceRecorder recorder(this, FakeClock::now, 0, 3);
  attach(recorder);
  recorder.frameStarted(FakeClock::now, 1);
  spend(a, 10);           // events 1 and 2
  manager.enterZone(b);   // event 3: the last one
  advance(4);
  manager.enterZone(c);   // the cap: C is not recorded, B ends here
  advance(50);
  manager.leaveZone();
  manager.leaveZone();
  recorder.frameStarted(FakeClock::now, 2);
  spend(d, 5);
  recorder.frameStarted(FakeClock::now, 3);
  recorder.finish(FakeClock::now);

  EXPECT_EQ(recorder.eventCount(), 3u);
  const TraceFile trace = write(recorder, 3);
  ASSERT_EQ(trace.spans.size(), 2u);
  EXPECT_EQ(trace.spans[1].name, "B");
  EXPECT_DOUBLE_EQ(trace.spans[1].dur, 4);
  EXPECT_EQ(trace.frameStarts.size(), 3u);
  EXPECT_EQ(trace.other["truncated"], true);
  EXPECT_EQ(trace.other["truncatedInFrame"], 1);
  EXPECT_EQ(trace.other["zoneEventCap"], 3);
  EXPECT_EQ(trace.nestingFault(), "");
}

// Calls entered and left directly with explicit ticks and no attached manager, so B can start two
// ticks before A.
TEST_F(TraceWriter, AClockThatStepsBackStillGivesNestedEvents) {
  spend(a, 1);
  TraceRecorder recorder(this, FakeClock::now, 0);
  recorder.frameStarted(FakeClock::now, 1);
  const uint64_t t = FakeClock::now;
  // The profiler clock steps back by a residual's error: B starts before A.
  recorder.entered(t + 10, a.zone, 1);
  recorder.entered(t + 8, b.zone, 2);
  recorder.left(t + 9, 1);
  recorder.left(t + 20, 0);
  recorder.finish(t + 20);

  const TraceFile trace = write(recorder);
  ASSERT_EQ(trace.spans.size(), 2u);
  // B's start is raised to A's (10). Its end, at 9, falls before that start, so its duration
  // becomes 0 rather than negative, which keeps the pair nested.
  EXPECT_DOUBLE_EQ(trace.spans[1].ts, 10);
  EXPECT_DOUBLE_EQ(trace.spans[1].dur, 0);
  EXPECT_EQ(trace.nestingFault(), "");
}

}  // namespace
