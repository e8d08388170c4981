// Trace captures through the real host: a script's capture of ten frames read
// back with a JSON parser (names, nesting, frame markers, the long frame, a
// coroutine's track), STROBE_TRACE on a script that knows nothing of it, a
// capture cut short by the window closing or by os.exit, and misuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host_runner.h"
#include "lua_suite.h"
#include "trace_file.h"
#include "x11_window.h"

namespace {

// Reads a file from the run's directory and parses it. A missing or empty file fails the current
// test without stopping it, and the text is parsed anyway, so later checks report what is missing.
TraceFile ReadTrace(const HostRunResult& run, const std::string& name) {
  const std::string text = ReadFile(run.directory + "/" + name);
  EXPECT_FALSE(text.empty()) << name << " was not written\n" << run.output;
  return TraceFile::parse(text);
}

// Copies out every span whose name matches exactly, in the file's order. Tests use the vector's
// size as a zone count, and an empty vector means no such zone.
std::vector<TraceSpan> Named(const TraceFile& trace, const std::string& name) {
  std::vector<TraceSpan> found;
  for (const TraceSpan& span : trace.spans)
    if (span.name == name) found.push_back(span);
  return found;
}

// The dt the script printed for frame `frame`, in seconds.
double PrintedDt(const std::string& output, int frame) {
  // The trailing space keeps "frame 1 dt " from matching the line for frame 11, whose "1" is
  // followed by another digit rather than " dt".
  const std::string key = "frame " + std::to_string(frame) + " dt ";
  const size_t at = output.find(key);
  // Returns -1 when the frame never printed. Otherwise stod reads the number after the key, so
  // "frame 8 dt 0.316500" gives 0.3165.
  return at == std::string::npos ? -1 : std::stod(output.substr(at + key.size()));
}

// Line numbers matter: step is on line 4, inner on 5, slow on 6, spawn on 7.
const char* const kCapturedScript =
    "OpenWindow(200, 200)\n"                                               // 1
    "local profiler = require 'profiler'\n"                                // 2
    "local frames = 0\n"                                                   // 3
    "local function step(n) for i = 1, n do DrawBox(i, i, 4, 4, 0, 0) end end\n"  // 4
    "local function inner() step(2) coroutine.yield() end\n"               // 5
    "local function slow() io.popen('sleep 0.3'):close() end\n"            // 6
    "local function spawn() io.popen('true'):close() end\n"                // 7
    "function update(time, dt)\n"
    "  frames = frames + 1\n"
    "  print(string.format('frame %d dt %.6f', frames, dt))\n"
    "  if frames == 2 then print('capture', profiler.capture(10, 'trace.json')) end\n"
    "  step(3)\n"
    "  coroutine.wrap(inner)()\n"
    "  if frames == 6 then spawn() end\n"
    "  if frames == 7 then slow() end\n"  // the fifth captured frame: 3 to 12 are captured
    "  if frames == 14 then os.exit(0) end\n"
    "end\n";

class ScriptCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new HostRunResult(RunHost(kCapturedScript)); }
  static void TearDownTestSuite() { delete run_; }
  static HostRunResult* run_;
};
HostRunResult* ScriptCapture::run_ = nullptr;

// The script calls capture in frame 2, so host frames 3 to 12 are recorded. The host's "Trace: 10
// frames," message confirms all ten were written.
TEST_F(ScriptCapture, EveryZoneIsAKnownNameAndTheyNestPerTrack) {
  ASSERT_EQ(run_->exitStatus, 0) << run_->errors;
  EXPECT_NE(run_->output.find("capture\ttrue\n"), std::string::npos) << run_->output;
  EXPECT_NE(run_->output.find("Trace: 10 frames,"), std::string::npos) << run_->output;
  const TraceFile trace = ReadTrace(*run_, "trace.json");
  // Every name a span may carry. The print and format zones come from the per-frame print in
  // update; popen and close come from spawn and slow. A span with any other name fails the test.
  const std::set<std::string> known = {
      "LuaUpdate", "SwapBuffers", "FillPipe", "FlushPipeAdvanced", "FlushPipeSimple",
      "@res/main.lua(4):step", "@res/main.lua(6):slow", "C:DrawBox", "C:wrap", "C:yield",
      "@res/main.lua(7):spawn", "C:print", "C:format", "C:popen", "C:close"};
  std::set<std::string> seen;
  for (const TraceSpan& span : trace.spans) {
    EXPECT_EQ(known.count(span.name), 1u) << span.name;
    seen.insert(span.name);
  }
  // The zones that must appear at least once. slow is among them because frame 7 falls inside the
  // capture.
  for (const char* required : {"LuaUpdate", "SwapBuffers", "FillPipe", "@res/main.lua(4):step", "C:DrawBox",
                               "C:yield", "@res/main.lua(6):slow"})
    EXPECT_EQ(seen.count(required), 1u) << required;
  // The test treats an empty string as proof that the spans on each track nest with no overlap.
  EXPECT_EQ(trace.nestingFault(), "");
  // Per frame: LuaUpdate, SwapBuffers, and step with its three boxes on the main thread.
  EXPECT_EQ(Named(trace, "LuaUpdate").size(), 10u);
  EXPECT_EQ(Named(trace, "SwapBuffers").size(), 10u);
  // This capture ran all ten of its frames, and its "truncated" field must be false.
  EXPECT_EQ(trace.other["truncated"], false);
}

TEST_F(ScriptCapture, TenFrameMarkersAndTheLongFrameWhereItWas) {
  const TraceFile trace = ReadTrace(*run_, "trace.json");
  // Markers are numbered from the capture's start, so "Frame 1" is host frame 3 and "Frame 10" is
  // host frame 12.
  ASSERT_EQ(trace.frameStarts.size(), 10u);
  EXPECT_EQ(trace.frameNames.front(), "Frame 1");
  EXPECT_EQ(trace.frameNames.back(), "Frame 10");
  // There is one heap reading per captured frame, and each must exceed 1000 bytes.
  EXPECT_EQ(trace.heapBytes.size(), 10u);
  for (double bytes : trace.heapBytes) EXPECT_GT(bytes, 1000);

  // Host frame 7 is captured frame 5, index 4. slow must start after that frame's marker and end
  // before the next one.
  const std::vector<TraceSpan> slow = Named(trace, "@res/main.lua(6):slow");
  ASSERT_EQ(slow.size(), 1u);
  EXPECT_GT(slow[0].ts, trace.frameStarts[4]);
  EXPECT_LT(slow[0].ts + slow[0].dur, trace.frameStarts[5]);
  // It waits for `sleep 0.3`: 300 ms and what starting a command costs, which
  // spawn measures (a tenth of a second under AddressSanitizer, whose large
  // process takes long to fork).
  const std::vector<TraceSpan> spawn = Named(trace, "@res/main.lua(7):spawn");
  ASSERT_EQ(spawn.size(), 1u);
  // Durations are in microseconds, so 300000 is the 0.3 s sleep. Subtracting spawn's duration
  // removes the cost of starting a command, which leaves ±30 ms for scheduling.
  EXPECT_NEAR(slow[0].dur - spawn[0].dur, 300000, 30000) << "spawning took " << spawn[0].dur << " us";
  // The fifth frame against the host's own clock: the dt of the frame after it.
  const double frameFive = trace.frameStarts[5] - trace.frameStarts[4];
  const double dt = PrintedDt(run_->output, 8) * 1e6;
  EXPECT_NEAR(frameFive, dt, dt * 0.1) << run_->output;
  // The nine gaps between ten markers are checked. Index 4 is the long frame itself, and every
  // other frame must take less than half of it.
  for (size_t i = 0; i + 1 < trace.frameStarts.size(); ++i) {
    if (i == 4) continue;
    EXPECT_LT(trace.frameStarts[i + 1] - trace.frameStarts[i], frameFive / 2) << "frame " << i + 1;
  }
}

// Track 1 holds the main thread. Each track carrying a yield must also carry a step, because inner
// calls step(2) before yielding, and the host names that track "Lua coroutine ...".
TEST_F(ScriptCapture, ACoroutinesCallsLandOnATrackOfTheirOwn) {
  const TraceFile trace = ReadTrace(*run_, "trace.json");
  std::set<int> stepTracks, yieldTracks;
  for (const TraceSpan& span : Named(trace, "@res/main.lua(4):step")) stepTracks.insert(span.tid);
  for (const TraceSpan& span : Named(trace, "C:yield")) yieldTracks.insert(span.tid);
  ASSERT_EQ(stepTracks.count(1), 1u) << "update's own calls are on the main thread";
  ASSERT_FALSE(yieldTracks.empty());
  for (int tid : yieldTracks) {
    EXPECT_NE(tid, 1);
    EXPECT_EQ(stepTracks.count(tid), 1u) << "inner's step runs on the coroutine's track";
    EXPECT_EQ(trace.threadNames.at(tid).rfind("Lua coroutine ", 0), 0u) << trace.threadNames.at(tid);
  }
  // The boxes the coroutine draws nest under its step, on its track.
  int coroutineBoxes = 0;
  // Only inner's step(2) draws off track 1. Two boxes per frame over ten frames gives 20, and the
  // three boxes from update's step(3) stay on track 1.
  for (const TraceSpan& span : Named(trace, "C:DrawBox")) coroutineBoxes += span.tid != 1;
  EXPECT_EQ(coroutineBoxes, 2 * 10);
}

// Draws a few boxes through a named function and prints whether the profiler's
// hook is on; knows nothing of captures.
const char* const kPlainScript =
    "OpenWindow(200, 200)\n"
    "local frames = 0\n"
    "local function step() DrawBox(1, 1, 4, 4, 0, 0) end\n"
    "function update()\n"
    "  frames = frames + 1\n"
    "  step()\n"
    "  if frames == 2 or frames == 7 then print('hook', frames, require('profiler').is_running()) end\n"
    "  if frames == EXIT_AT then os.exit(0) end\n"
    "end\n";

// Replaces the seven-letter placeholder with the exit frame. PlainScript(9) exits in frame 9,
// while -1 never matches, so that script runs until the window is closed.
std::string PlainScript(int exitAt) {
  std::string script = kPlainScript;
  script.replace(script.find("EXIT_AT"), 7, std::to_string(exitAt));
  return script;
}

TEST(EnvironmentCapture, RecordsTheScriptsCallsAndTakesTheHookAwayAfterwards) {
  // STROBE_PROFILE=sample makes the script's own start() sample; the capture
  // still counts every call.
  for (const char* profileMode : {"", "sample"}) {
    SCOPED_TRACE(std::string("STROBE_PROFILE=") + profileMode);
    HostRunOptions options;
    options.environment = {{"STROBE_TRACE", "env.json,4"}, {"STROBE_PROFILE", profileMode}};
    const HostRunResult run = RunHost(PlainScript(9), options);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("hook\t2\ttrue\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("hook\t7\tfalse\n"), std::string::npos) << run.output;
    const TraceFile trace = ReadTrace(run, "env.json");
    EXPECT_EQ(trace.frameStarts.size(), 4u);
    EXPECT_EQ(trace.other["framesRequested"], 4);
    EXPECT_EQ(Named(trace, "@res/main.lua(3):step").size(), 4u);
    EXPECT_EQ(Named(trace, "C:DrawBox").size(), 4u);
    EXPECT_EQ(trace.nestingFault(), "");
  }
}

// setting is the STROBE_TRACE value, and file is where the trace must land. complains says whether
// a "STROBE_TRACE:" message is printed. framesRequested is the count stored in the file, and
// framesRecorded is the number of frame markers in it.
struct EnvironmentCase {
  const char* setting;
  const char* file;
  bool complains;
  int framesRequested;
  size_t framesRecorded;
};

// The run ends (os.exit inside the fifth frame) before a default capture is
// over: what was recorded is written all the same.
TEST(EnvironmentCapture, CountsThatAreNoCountsAreReportedAndTheDefaultIsUsed) {
  // With no count, or a count of abc, 0 or -3, the default of 300 is used. Only the bad counts
  // print a complaint. The count is taken after the last comma, so "f,g.json,3" writes f,g.json.
  // The run exits in frame 5, so a default capture records 5 frames, while counts of 2 and 3 are
  // recorded in full.
  const std::vector<EnvironmentCase> cases = {
      {"a.json", "a.json", false, 300, 5},       {"b.json,abc", "b.json", true, 300, 5},
      {"c.json,0", "c.json", true, 300, 5},      {"d.json,-3", "d.json", true, 300, 5},
      {"e.json,2", "e.json", false, 2, 2},       {"f,g.json,3", "f,g.json", false, 3, 3},
  };
  for (const EnvironmentCase& c : cases) {
    HostRunOptions options;
    options.environment = {{"STROBE_TRACE", c.setting}};
    const HostRunResult run = RunHost(PlainScript(5), options);
    ASSERT_EQ(run.exitStatus, 0) << c.setting;
    EXPECT_EQ(run.output.find("STROBE_TRACE:") != std::string::npos, c.complains) << c.setting << "\n" << run.output;
    const TraceFile trace = ReadTrace(run, c.file);
    EXPECT_EQ(trace.other["framesRequested"], c.framesRequested) << c.setting;
    EXPECT_EQ(trace.frameStarts.size(), c.framesRecorded) << c.setting;
    EXPECT_EQ(trace.nestingFault(), "") << c.setting;
  }
}

// A count of a million cannot finish, and PlainScript(-1) never exits by itself. whileRunning
// receives the host's pid, waits 0.3 s and asks the window to close. The file must still be
// written, with one LuaUpdate per recorded frame.
TEST(EnvironmentCapture, AWindowClosedDuringTheCaptureStillGetsItsFile) {
  HostRunOptions options;
  options.environment = {{"STROBE_TRACE", "closed.json,1000000"}};
  options.whileRunning = [](pid_t pid) {
    SleepSeconds(0.3);
    SendCloseRequest(pid);
  };
  const HostRunResult run = RunHost(PlainScript(-1), options);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const TraceFile trace = ReadTrace(run, "closed.json");
  EXPECT_GE(trace.frameStarts.size(), 1u);
  EXPECT_LT(trace.frameStarts.size(), 1000000u);
  EXPECT_EQ(Named(trace, "LuaUpdate").size(), trace.frameStarts.size());
  EXPECT_EQ(trace.nestingFault(), "");
}

// Each bad call runs inside pcall and prints its label, ok and the error. A file that cannot be
// opened makes capture return false after printing why, without raising. A second capture while
// the first runs raises instead.
TEST(CaptureMisuse, WrongArgumentsRaiseAndAFileThatCannotBeOpenedIsReported) {
  const HostRunResult run = RunHost(
      "OpenWindow(64, 64)\n"
      "local profiler = require 'profiler'\n"
      "local calls = {\n"
      "  {'zero', 0, 'x.json'}, {'negative', -2, 'x.json'}, {'fraction', 1.5, 'x.json'},\n"
      "  {'nan', 0/0, 'x.json'}, {'huge', math.huge, 'x.json'}, {'text', 'ten', 'x.json'},\n"
      "  {'no file', 3}, {'table file', 3, {}},\n"
      "}\n"
      "for _, c in ipairs(calls) do\n"
      "  local ok, err = pcall(profiler.capture, c[2], c[3])\n"
      "  print(c[1], ok, err)\n"
      "end\n"
      "print('unwritable', profiler.capture(2, 'no/such/dir/t.json'))\n"
      "print('first', profiler.capture(2, 'first.json'))\n"
      "print('second', pcall(profiler.capture, 2, 'second.json'))\n"
      "local frames = 0\n"
      "function update() frames = frames + 1 if frames == 4 then os.exit(0) end end\n");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // pcall calls capture without a name, so Lua's argument errors call the function '?'.
  const std::string countError = "bad argument #1 to '?' (frame count must be a whole number of at least 1)";
  // Zero, negative, fractional, NaN and infinite counts all get the same message. A string gets
  // Lua's type error instead.
  for (const char* name : {"zero", "negative", "fraction", "nan", "huge"})
    EXPECT_NE(run.output.find(std::string(name) + "\tfalse\t" + countError), std::string::npos)
        << name << "\n" << run.output;
  EXPECT_NE(run.output.find("text\tfalse\tbad argument #1 to '?' (number expected, got string)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("no file\tfalse\tbad argument #2 to '?' (string expected, got nil)"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("table file\tfalse\tbad argument #2 to '?' (string expected, got table)"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Trace: cannot open no/such/dir/t.json for writing: No such file or directory\n"
                            "unwritable\tfalse\n"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("first\ttrue\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("second\tfalse\t"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("a trace capture is already running"), std::string::npos) << run.output;
  // The refused second capture leaves nothing at second.json. The first capture still records its
  // two frames before the script exits in frame 4.
  EXPECT_TRUE(ReadFile(run.directory + "/second.json").empty());
  EXPECT_EQ(ReadTrace(run, "first.json").frameStarts.size(), 2u);
}

// Calling output_folded before any update prints a "Folded stacks:" reason, returns false and
// leaves early.txt empty. After start in frame 1 and update in frame 5, it writes stacks.txt. An
// unwritable path returns false with a reason, and a table argument raises.
TEST(FoldedOutput, WritesTheTreeAfterAnUpdateAndSaysWhyWhenItCannot) {
  const HostRunResult run = RunHost(
      "OpenWindow(64, 64)\n"
      "local profiler = require 'profiler'\n"
      "local function step() for i = 1, 50 do DrawBox(i, i, 4, 4, 0, 0) end end\n"
      "print('early', profiler.output_folded('early.txt'))\n"
      "local frames = 0\n"
      "function update()\n"
      "  frames = frames + 1\n"
      "  if frames == 1 then profiler.start() end\n"
      "  step()\n"
      "  if frames == 5 then\n"
      "    profiler.update()\n"
      "    print('folded', profiler.output_folded('stacks.txt'))\n"
      "    print('unwritable', profiler.output_folded('no/such/dir/stacks.txt'))\n"
      "    print('bad', pcall(profiler.output_folded, {}))\n"
      "    os.exit(0)\n"
      "  end\n"
      "end\n");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find("Folded stacks: !!! Profile data must first be updated !!!\nearly\tfalse\n"),
            std::string::npos) << run.output;
  EXPECT_TRUE(ReadFile(run.directory + "/early.txt").empty());
  EXPECT_NE(run.output.find("folded\ttrue\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Folded stacks: cannot open no/such/dir/stacks.txt for writing: No such file or "
                            "directory\nunwritable\tfalse\n"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("bad\tfalse\tbad argument #1 to '?' (string expected, got table)"), std::string::npos)
      << run.output;
  // Every line is a path of known names and a whole number.
  const std::string stacks = ReadFile(run.directory + "/stacks.txt");
  ASSERT_FALSE(stacks.empty());
  EXPECT_NE(stacks.find("LuaUpdate;@res/main.lua(3):step;C:DrawBox;FillPipe "), std::string::npos) << stacks;
  // The loop walks the file line by line. The last blank on each line splits path from value, and
  // the value must be all digits and above 0, as in "…;FillPipe 1234".
  size_t start = 0;
  while (start < stacks.size()) {
    const size_t end = stacks.find('\n', start);
    // A final line without a newline stops the test here.
    ASSERT_NE(end, std::string::npos) << "the last line ends with a newline";
    const std::string line = stacks.substr(start, end - start);
    const size_t blank = line.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789", blank + 1), std::string::npos) << line;
    EXPECT_GT(std::stoll(line.substr(blank + 1)), 0) << line;
    start = end + 1;
  }
}

// Files of Lua 5.1's own suite that work coroutines (closure.lua), varargs, metamethods and
// errors hard, run inside a captured frame from update: they pass, and their
// zones make a file that parses and nests.
TEST(SuiteUnderCapture, PassesAndItsZonesNest) {
  // Each suite file is copied into suite/, with checktable.lua placed in res/. The two-frame
  // capture covers frame 1, where the file runs. The timeout is raised to 120 s because these
  // files run long under the hook.
  for (const char* file : {"closure.lua", "errors.lua", "events.lua", "vararg.lua"}) {
    HostRunOptions options;
    options.copies[std::string("suite/") + file] = kLuaSuiteDirectory + file;
    options.copies["res/checktable.lua"] = kLuaSuiteDirectory + "checktable.lua";
    options.environment = {{"STROBE_TRACE", "suite.json,2"}};
    options.timeoutSeconds = 120;
    const HostRunResult run = RunHost(std::string("OpenWindow(64, 64)\n"
                                                  "local frames = 0\n"
                                                  "function runSuiteFile(path) assert(loadfile(path))() end\n"
                                                  "function update()\n"
                                                  "  frames = frames + 1\n"
                                                  "  if frames == 1 then runSuiteFile('suite/") +
                                          file +
                                          "') io.write('suite passed\\n') end\n"
                                          "  if frames == 4 then os.exit(0) end\n"
                                          "end\n",
                                      options);
    ASSERT_EQ(run.exitStatus, 0) << file << run.errors;
    EXPECT_NE(run.output.find("suite passed\n"), std::string::npos) << file << "\n" << run.output;
    const TraceFile trace = ReadTrace(run, "suite.json");
    EXPECT_EQ(trace.frameStarts.size(), 2u) << file;
    // More than 100 spans shows the suite's own calls were recorded, not just the frame zones.
    EXPECT_GT(trace.spans.size(), 100u) << file;
    EXPECT_EQ(trace.nestingFault(), "") << file;
  }
}

}  // namespace

// source is the digits of 1 to 300000 joined together, about 1.69 million characters. That leaves
// room for a 1048576-character piece starting at any of frames 1 to 8, each at a different offset.
TEST(MemoryInTheTimeline, EachZoneCarriesTheBytesItAllocatedAndACounterSumsThem) {
  // makeMegabyte takes a fresh 1 MB piece of a string that never repeats (so
  // nothing is shared); idle allocates nothing.
  const char* const script =
      "OpenWindow(200, 200)\n"
      "local pieces = {}\n"
      "for i = 1, 300000 do pieces[i] = tostring(i) end\n"
      "local source = table.concat(pieces)\n"
      "local frames = 0\n"
      "local function makeMegabyte(at) return #source:sub(at, at + 1048575) end\n"
      "local function idle() return frames end\n"
      "function update()\n"
      "  frames = frames + 1\n"
      "  makeMegabyte(frames)\n"
      "  idle()\n"
      "  if frames == 8 then os.exit(0) end\n"
      "end\n";
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "memory counted" : "memory not counted");
    HostRunOptions options;
    options.environment = {{"STROBE_TRACE", "memory.json,5"}, {"STROBE_PROFILE_MEMORY", counting ? "1" : "0"}};
    const HostRunResult run = RunHost(script, options);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const TraceFile trace = ReadTrace(run, "memory.json");
    const std::vector<TraceSpan> makes = Named(trace, "@res/main.lua(6):makeMegabyte");
    const std::vector<TraceSpan> idles = Named(trace, "@res/main.lua(7):idle");
    ASSERT_EQ(makes.size(), 5u);
    ASSERT_EQ(idles.size(), 5u);
    // With counting on, each makeMegabyte span must show about 1 MB within 5%. With counting off,
    // -1 marks the bytes as not measured.
    for (const TraceSpan& span : makes) {
      if (counting) {
        EXPECT_NEAR(span.allocated, 1048576, 1048576 * 0.05);
      } else {
        EXPECT_EQ(span.allocated, -1);
      }
    }
    // idle allocates nothing, so it shows 0 when counted and -1 when not.
    for (const TraceSpan& span : idles) EXPECT_EQ(span.allocated, counting ? 0 : -1);
    // The counter is a running sum, so its samples never decrease. Five captured megabyte pieces
    // put its last value at 5 × 1048576 bytes or more.
    if (counting) {
      ASSERT_FALSE(trace.allocations.empty());
      EXPECT_TRUE(std::is_sorted(trace.allocations.begin(), trace.allocations.end()));
      EXPECT_GE(trace.allocations.back(), 5 * 1048576.0);
    } else {
      EXPECT_TRUE(trace.allocations.empty());
    }
  }
}
