// What the bindings read from their arguments, seen in the GL calls of a real
// run: every call is drawn in a frame of its own and flushed at its end, so a
// single box or segment shows its position, size, texture and colour in
// immediate mode. Calls with fewer arguments than a binding reads must read
// the missing ones as nil (0, false, no text); calls with more must read the
// same as without the extra ones.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gl_trace.h"

namespace {

struct ReadCase {
  const char* name;
  const char* call;  // Lua statement, run alone in its frame
  std::vector<std::string> prefixes;  // the calls of the frame that show what was read
  Calls expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.call; }

const std::vector<std::string> kBox = {"glBindTexture", "glColor4f", "glVertex2f"};
const std::vector<std::string> kLine = {"glLineWidth", "glColor4f", "glVertex2f"};
const std::vector<std::string> kText = {"glTranslatef", "glColor4f", "glDrawElements"};

const char kWhite[] = "glColor4f(red = 1, green = 1, blue = 1, alpha = 1)";
const char kUntextured[] = "glBindTexture(target = GL_TEXTURE_2D, texture = 0)";

Calls Box(const std::string& color, const Calls& corners) {
  Calls calls = {kUntextured, color};
  calls.insert(calls.end(), corners.begin(), corners.end());
  calls.push_back(kWhite);
  return calls;
}

// DrawBox(100, 100, 40, 20, 0, ...): corners bottom right, top right, top left, bottom left.
const Calls kFullCorners = {"glVertex2f(x = 120, y = 110)", "glVertex2f(x = 120, y = 90)",
                            "glVertex2f(x = 80, y = 90)", "glVertex2f(x = 80, y = 110)"};

Calls Corners(const char* x, const char* y) {
  const std::string vertex = std::string("glVertex2f(x = ") + x + ", y = " + y + ")";
  return {vertex, vertex, vertex, vertex};
}

Calls Line(const char* width, const char* first, const char* second) {
  return {std::string("glLineWidth(width = ") + width + ")", first, "glVertex2f(x = 10, y = 20)", second,
          "glVertex2f(x = 30, y = 40)", kWhite};
}

const char kBlack0[] = "glColor4f(red = 0, green = 0, blue = 0, alpha = 0)";
const char kRed[] = "glColor4f(red = 1, green = 0, blue = 0, alpha = 1)";
const char kHalfBlue[] = "glColor4f(red = 0, green = 0, blue = 1, alpha = 0.5)";
const char kOrange[] = "glColor4f(red = 1, green = 0.5, blue = 0.25, alpha = 1)";
const char kOrangeNoBlue[] = "glColor4f(red = 1, green = 0.5, blue = 0, alpha = 0)";
const char kOneGlyph[] = "glDrawElements(mode = GL_TRIANGLES, count = 6, type = GL_UNSIGNED_SHORT, indices = blob(12))";

const ReadCase kReadCases[] = {
    {"DrawBoxAll", "DrawBox(100, 100, 40, 20, 0, 0)", kBox, Box(kWhite, kFullCorners)},
    {"DrawBoxMore", "DrawBox(100, 100, 40, 20, 0, 0, 7, 'seven', {})", kBox, Box(kWhite, kFullCorners)},
    {"DrawBoxFewer", "DrawBox(100, 100, 40)", kBox,
     Box(kWhite, {"glVertex2f(x = 120, y = 100)", "glVertex2f(x = 120, y = 100)", "glVertex2f(x = 80, y = 100)",
                  "glVertex2f(x = 80, y = 100)"})},
    {"DrawBoxNone", "DrawBox()", kBox, Box(kWhite, Corners("0", "0"))},
    {"DrawBoxNilsAndNonNumbers", "DrawBox(nil, '100', false, {}, 'x', '0')", kBox, Box(kWhite, Corners("0", "100"))},
    {"DrawBoxWithColorAll", "DrawBoxWithColor(100, 100, 40, 20, 0, 0, 1, 0.5, 0.25, 1)", kBox,
     Box(kOrange, kFullCorners)},
    {"DrawBoxWithColorMore", "DrawBoxWithColor(100, 100, 40, 20, 0, 0, 1, 0.5, 0.25, 1, 0, 0, 0, 0)", kBox,
     Box(kOrange, kFullCorners)},
    {"DrawBoxWithColorFewer", "DrawBoxWithColor(100, 100, 40, 20, 0, 0, 1, 0.5)", kBox,
     Box(kOrangeNoBlue, kFullCorners)},
    {"DrawBoxWithColorNone", "DrawBoxWithColor()", kBox, Box(kBlack0, Corners("0", "0"))},
    {"DrawLineAll", "DrawLine(10, 20, 30, 40, 3, 1, 0, 0, 1, 0, 0, 1, 0.5)", kLine, Line("3", kRed, kHalfBlue)},
    {"DrawLineMore", "DrawLine(10, 20, 30, 40, 3, 1, 0, 0, 1, 0, 0, 1, 0.5, 9, 9, 9)", kLine,
     Line("3", kRed, kHalfBlue)},
    // Width 0 is drawn one pixel wide.
    {"DrawLineFewer", "DrawLine(10, 20, 30, 40)", kLine, Line("1", kBlack0, kBlack0)},
    {"DrawLineFewerColours", "DrawLine(10, 20, 30, 40, 3, 1, 0, 0, 1, 0, 0)", kLine,
     Line("3", kRed, "glColor4f(red = 0, green = 0, blue = 0, alpha = 0)")},
    {"DrawTextAll", "DrawText(font, 'A', 10, 20, -1, false, 1, 0.5, 0.25, 1)", kText,
     {"glTranslatef(x = 10, y = 20, z = 0)", kOrange, kOneGlyph, kWhite}},
    {"DrawTextMore", "DrawText(font, 'A', 10, 20, -1, false, 1, 0.5, 0.25, 1, 'more', 5)", kText,
     {"glTranslatef(x = 10, y = 20, z = 0)", kOrange, kOneGlyph, kWhite}},
    {"DrawTextFewer", "DrawText(font, 'A', 10, 20)", kText,
     {"glTranslatef(x = 10, y = 20, z = 0)", kBlack0, kOneGlyph, kWhite}},
    // No text: nothing to draw but the colour and position.
    {"DrawTextFontOnly", "DrawText(font)", kText, {"glTranslatef(x = 0, y = 0, z = 0)", kBlack0, kWhite}},
    {"SetAdditiveBlendMore", "SetAdditiveBlend(true, false)", {"glBlendFunc"},
     {"glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE)"}},
    {"SetAdditiveBlendNone", "SetAdditiveBlend()", {"glBlendFunc"},
     {"glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)"}},
};

// Frame N + 1 of the run runs case N; frame 1 stays empty so that the
// window's own set-up calls are not mixed into a case.
std::string CasesScript() {
  std::string script = R"lua(
OpenWindow(320, 240)
font = LoadFont("res/font/consolas-20.fnt", "res/font/")
local done
local frame = 0
local cases = {
)lua";
  for (const ReadCase& c : kReadCases) script += "  function() " + std::string(c.call) + " end,\n";
  script += R"lua(}

function initialize(args) done = args[1] end

function update()
  frame = frame + 1
  if cases[frame - 1] then cases[frame - 1]() end
  if frame == #cases + 2 then io.open(done, "w"):close() end
end
)lua";
  return script;
}

class ArgumentReading : public ::testing::TestWithParam<ReadCase> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FileExists(kGLTracer)) << "apitrace's tracer is missing (Debian package apitrace-tracers)";
    run_ = new TracedRun(TraceHost(CasesScript(), {{"res/font/consolas-20.fnt", SourcePath("res/font/consolas-20.fnt")},
                                                   {"res/font/consolas-20_0.png",
                                                    SourcePath("res/font/consolas-20_0.png")}}));
  }
  static void TearDownTestSuite() { delete run_; }
  static TracedRun* run_;
};

TracedRun* ArgumentReading::run_ = nullptr;

TEST_P(ArgumentReading, ReadsWhatTheCallPassed) {
  size_t index = 0;
  while (std::string(kReadCases[index].name) != GetParam().name) ++index;
  ASSERT_LT(index, run_->frames.size()) << run_->host.output;
  const Calls& frame = run_->frames[index];
  EXPECT_EQ(Select(frame, GetParam().prefixes), GetParam().expected) << Join(frame);
}

INSTANTIATE_TEST_SUITE_P(Bindings, ArgumentReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bindings called with fewer or more arguments, among other values of one
// expression: each binding's results land where the script expects them and
// the caller's own values stay in place.
TEST(ArgumentReadingResults, LandAmongTheCallersValues) {
  const HostRunResult run = RunHost(R"lua(
print("results", 1, GetKey(), 2, GetKey("a", {}, 5), 3, select("#", GetMouse(4, 5)), 6)
print("count", select("#", GetKey()), select("#", GetKey("a", "b", "c")), select("#", SetVolume()))
local ok = pcall(function() return DrawBoxWithColor(1), DrawLine(), LoadImage() end)
print("pcall", ok)
)lua");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output,
            "results\t1\tfalse\t2\tfalse\t3\t4\t6\n"
            "count\t1\t1\t0\n"
            "Image loading error: no window is open, so there is no GL context for \n"
            "pcall\ttrue\n"
            "Error: attempt to call a nil value\n");
}

}  // namespace
