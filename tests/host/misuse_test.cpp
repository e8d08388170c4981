// Bad input to every script function and to the profiler module, through the
// real binary on real scripts: the host never raises a script error, never
// crashes, exits with 0 and prints exactly the lines it documents.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host_runner.h"

namespace {

// TEST_FIXTURES comes from the build; the trailing slash lets every fixture file name be appended
// as it stands.
const std::string kFixtures = std::string(TEST_FIXTURES) + "/misuse/";

// "{...}" in an expected output stands for any text, line ends included:
// times in profiler reports, GL info logs.
constexpr std::string_view kAnyText = "{...}";

// The text before the first "{...}" must match exactly. The rest of the pattern is then tried at
// each place where the next literal occurs, backtracking until one full match is found. For "1 ms
// 2 ms\n" against "{...} ms {...} ms\n", the empty prefix matches and " ms " is found at 1. That
// leaves " ms {...} ms\n", which reduces to "2 ms\n" against " ms\n" and matches at 1.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
  const size_t any = pattern.find(kAnyText);
  if (any == std::string_view::npos) return text == pattern;
  if (text.substr(0, any) != pattern.substr(0, any)) return false;
  text.remove_prefix(any);
  pattern.remove_prefix(any + kAnyText.size());
  const std::string_view literal = pattern.substr(0, pattern.find(kAnyText));
  // No literal follows this wildcard. Either the pattern ends here, so any remaining text matches,
  // or another "{...}" comes straight after and the recursion consumes it.
  if (literal.empty()) return pattern.empty() || MatchesPattern(text, pattern);
  // Every occurrence is tried, not just the first, because a wildcard may swallow text that itself
  // contains the literal. Stepping by one also catches overlapping occurrences.
  for (size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, at + 1))
    if (MatchesPattern(text.substr(at), pattern)) return true;
  return false;
}

void ExpectOutput(const std::string& output, const std::string& expected) {
  // Without a wildcard, plain equality gives gtest's line diff; with one, both texts are printed
  // whole on failure.
  if (expected.find(kAnyText) == std::string::npos) {
    EXPECT_EQ(output, expected);
  } else {
    EXPECT_TRUE(MatchesPattern(output, expected)) << "output:\n" << output << "\nexpected:\n" << expected;
  }
}

// The script text becomes res/main.lua. The shared misuse.lua fixture and the font and music from
// the source tree are copied beside it, so scripts can load real assets.
HostRunResult RunMisuseScript(const std::string& script, const std::vector<std::string>& arguments = {}) {
  HostRunOptions options;
  options.copies["res/misuse.lua"] = kFixtures + "misuse.lua";
  options.copies["res/font/consolas-20.fnt"] = SourcePath("res/font/consolas-20.fnt");
  options.copies["res/font/consolas-20_0.png"] = SourcePath("res/font/consolas-20_0.png");
  options.copies["res/music/strobe-loop.ogg"] = SourcePath("res/music/strobe-loop.ogg");
  options.arguments = arguments;
  // Sanitizer builds start and draw several times slower.
  options.timeoutSeconds = 240.0;
  return RunHost(script, options);
}

// Exit status 0 and nothing from a sanitizer, whatever the script did.
void ExpectCleanExit(const HostRunResult& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // Sanitizer reports are looked for in standard error as well as in the exit status; "runtime
  // error:" is how undefined-behaviour reports begin.
  EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("runtime error:"), std::string::npos) << run.errors;
}

struct ScriptCase {
  const char* name;
  const char* script;  // in fixtures/misuse/, run as res/main.lua
  std::vector<std::string> arguments;
  const char* expected;  // in fixtures/misuse/: the whole standard output
};

// Lets gtest show the script file name, rather than a byte dump, when a case fails.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.script; }

// recursion.lua runs twice: the "hooked" argument reaches the script's initialize, and each run is
// checked against its own output file.
const ScriptCase kScriptCases[] = {
    {"EveryGlobalBeforeTheWindow", "before_window.lua", {}, "before_window.out"},
    {"EveryGlobalInAFrame", "with_window.lua", {}, "with_window.out"},
    {"FilesThatAreNotWhatTheLoaderExpects", "files.lua", {}, "files.out"},
    {"HandlesAndIndicesThatNameNothing", "handles.lua", {}, "handles.out"},
    {"RecursionToStackOverflow", "recursion.lua", {}, "recursion.out"},
    {"RecursionToStackOverflowWhileProfiled", "recursion.lua", {"hooked"}, "recursion_hooked.out"},
    {"ProfilerModuleAndShowProfiling", "profiler_module.lua", {}, "profiler_module.out"},
    {"ErrorsInProfiledFunctionsAndCoroutines", "profiled_errors.lua", {}, "profiled_errors.out"},
};

class MisuseScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(MisuseScript, ExitsCleanlyWithTheDocumentedOutput) {
  const ScriptCase& c = GetParam();
  const HostRunResult run = RunMisuseScript(ReadFile(kFixtures + c.script), c.arguments);
  ExpectCleanExit(run);
  ExpectOutput(run.output, ReadFile(kFixtures + c.expected));
}

// The case name becomes the test name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Misuse, MisuseScript, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WindowSizeCase {
  const char* name;
  const char* arguments;  // Lua expressions for OpenWindow
  // Whether the host accepts the size; false expects the window error line in place of a frame.
  bool opens;
};

void PrintTo(const WindowSizeCase& c, std::ostream* out) { *out << "OpenWindow(" << c.arguments << ")"; }

// One run each: a size that is taken opens the one window.
const WindowSizeCase kWindowSizeCases[] = {
    // Sides read as 0 are filled in (640 x 480, or 4:3 from the other side).
    {"Nothing", "", true},
    {"Nil", "nil, nil", true},
    {"Zero", "0, 0", true},
    {"NegativeWidth", "-1, 64", false},
    {"NegativeHeight", "64, -1", false},
    {"Tables", "{}, {}", true},
    {"Booleans", "true, true", true},
    {"Words", "'wide', 'tall'", true},
    {"NotANumber", "0 / 0, 64", true},
    {"ZeroHighOnceFilledIn", "1, 0", false},
    {"AboveTheLimitOnceFilledIn", "0, 12289", false},
    {"MinusHuge", "-math.huge, 64", false},
    {"BelowInt32", "-2 ^ 31 - 1, 64", false},
    {"Int32Overflow", "2 ^ 31, 64", false},
    {"TwoToThe63", "64, 2 ^ 63", false},
    {"Huge", "math.huge, math.huge", false},
    {"Billion", "1e9, 1e9", false},
    {"JustAboveTheLimit", "16385, 64", false},
    {"FractionsAreTruncated", "64.9, 48.9", true},
    {"NumericStrings", "'64', '48'", true},
    {"ExtraArguments", "64, 48, {}, print", true},
};

class WindowSize : public ::testing::TestWithParam<WindowSizeCase> {};

TEST_P(WindowSize, OpensOrPrintsTheErrorAndExitsZero) {
  const WindowSizeCase& c = GetParam();
  // OpenWindow prints its error without a line end, so "|" lands right after it. update runs only
  // once a window is open; it prints "frame" and exits on the first frame, so an opened window
  // gives "|\nframe\n".
  const HostRunResult run = RunMisuseScript(
      std::string("OpenWindow(") + c.arguments + ")\nprint('|')\nfunction initialize() end\n" +
      "function update() print('frame') os.exit(0) end\n");
  ExpectCleanExit(run);
  EXPECT_EQ(run.output, c.opens ? "|\nframe\n" : "Error, could not create window.|\n");
}

INSTANTIATE_TEST_SUITE_P(Misuse, WindowSize, ::testing::ValuesIn(kWindowSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In the failing case, "1 ms\n" has no " ms " left for the second wildcard's literal. A trailing
// wildcard matches the empty rest of "tail".
TEST(MisuseScriptSupport, AnyTextPatternMatchesOnlyWhatItShould) {
  EXPECT_TRUE(MatchesPattern("a\nb", "a\nb"));
  EXPECT_FALSE(MatchesPattern("a\nb", "a\n"));
  EXPECT_TRUE(MatchesPattern("log: x\ny\ndone\n", "log: {...}\ndone\n"));
  EXPECT_TRUE(MatchesPattern("1 ms 2 ms\n", "{...} ms {...} ms\n"));
  EXPECT_FALSE(MatchesPattern("1 ms\n", "{...} ms {...} ms\n"));
  EXPECT_TRUE(MatchesPattern("tail", "tail{...}"));
  EXPECT_FALSE(MatchesPattern("head only", "tail{...}"));
}

}  // namespace
