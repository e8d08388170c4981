// The GL calls the batches make, as recorded by apitrace around a real run of
// the host binary. Each case of the script runs in a frame of its own; a
// frame's calls are those between two buffer swaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gl_trace.h"

namespace {

// Frame N of the run runs cases[N - 1]; frame 1 stays empty so that the
// window's own set-up calls are not mixed into a case.
const char kCasesScript[] = R"lua(
print("before window: " .. LoadImage("res/upright.png"))
OpenWindow(320, 240)
local done
local image
local frame = 0
local cases = {
  function() end,
  -- 2: nothing drawn
  function() end,
  -- 3: one full batch
  function()
    for i = 1, 2500 do DrawBoxWithColor(i % 300, 100, 4, 4, i, 0, 1, 0, 0, 1) end
  end,
  -- 4: the 2501st box flushes the full batch (LoadImage marks the moment and flushes nothing)
  function()
    for i = 1, 2501 do DrawBox(100, 100, 4, 4, 0, 0) end
    LoadImage("res/upright.png")
  end,
  -- 5: alternating textures
  function()
    DrawBox(50, 50, 10, 10, 0, 0)
    DrawBox(70, 50, 10, 10, 0, image)
    DrawBox(90, 50, 10, 10, 0, 0)
    DrawBox(110, 50, 10, 10, 0, image)
  end,
  -- 6: fractional widths
  function()
    for i = 1, 3 do DrawLine(10, 10 * i, 200, 10 * i, 2.5, 1, 0, 0, 1, 0, 0, 1, 1) end
  end,
  -- 7: two width-1 segments, then a width-4 one
  function()
    DrawLine(10, 10, 200, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1)
    DrawLine(10, 20, 200, 20, 1, 1, 1, 1, 1, 1, 1, 1, 1)
    DrawLine(10, 30, 200, 30, 4, 1, 1, 1, 1, 1, 1, 1, 1)
    LoadImage("res/upright.png")
  end,
  -- 8: every SetAdditiveBlend flushes, boxes before lines
  function()
    DrawLine(10, 10, 200, 10, 4, 1, 1, 1, 1, 1, 1, 1, 1)
    DrawBox(100, 100, 10, 10, 0, 0)
    SetAdditiveBlend(true)
    DrawBox(100, 100, 10, 10, 0, 0)
    SetAdditiveBlend(true)
    SetAdditiveBlend(0)
    SetAdditiveBlend(nil)
    SetAdditiveBlend(false)
  end,
}

function initialize(args)
  done = args[1]
  image = LoadImage("res/upright.png")
  print("image: " .. image)
end

function update()
  frame = frame + 1
  if cases[frame] then cases[frame]() end
  if frame == #cases + 2 then io.open(done, "w"):close() end
end
)lua";

// The host binary runs once for the whole suite under the tracer, and every test reads the shared
// run_. beforeFirstSwap holds the calls up to the first buffer swap, and frames holds the calls
// between each later pair of swaps.
class GLCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FileExists(kGLTracer)) << "apitrace's tracer is missing (Debian package apitrace-tracers)";
    // The fixture image is mapped to the res/upright.png path the script loads.
    run_ = new TracedRun(TraceHost(kCasesScript, {{"res/upright.png", std::string(TEST_FIXTURES) + "/upright.png"}}));
  }
  static void TearDownTestSuite() { delete run_; }

  // The calls of frame `number` of the run (the first frame is 1).
  static const Calls& Frame(int number) {
    static const Calls none;
    // frames[0] is frame 2, since frame 1's calls precede the first swap. Frame(1) wraps to the
    // largest size_t and, like any frame past the run's end, gets the empty list, so comparisons
    // fail instead of reading past the vector.
    const size_t index = static_cast<size_t>(number - 2);
    return index < run_->frames.size() ? run_->frames[index] : none;
  }

  static TracedRun* run_;
};

TracedRun* GLCallsTest::run_ = nullptr;

TEST_F(GLCallsTest, RunCompletedItsCases) {
  EXPECT_FALSE(run_->host.timedOut);
  // The script writes the done file in frame #cases + 2 = 10, and frames 2 to 10 are the 9 entries
  // needed.
  EXPECT_GE(run_->frames.size(), 9u) << run_->host.output;
  EXPECT_EQ(run_->host.output.find("Error"), std::string::npos) << run_->host.output;
}

TEST_F(GLCallsTest, LoadImageBeforeTheWindowMakesNoGLCall) {
  // The error has to be the first line of output, and LoadImage returns 0.
  EXPECT_EQ(run_->host.output.rfind("Image loading error: no window is open", 0), 0u) << run_->host.output;
  EXPECT_NE(run_->host.output.find("\nbefore window: 0\n"), std::string::npos) << run_->host.output;
  // Nothing touches textures before OpenWindow sets the GL defaults.
  const Calls& setup = run_->beforeFirstSwap;
  // glShadeModel marks where OpenWindow sets the GL defaults; no texture call may come before it.
  const auto defaults = std::find(setup.begin(), setup.end(), "glShadeModel(mode = GL_SMOOTH)");
  ASSERT_NE(defaults, setup.end()) << Join(setup);
  EXPECT_EQ(Count(Calls(setup.begin(), defaults), "glGenTextures"), 0);
  EXPECT_EQ(Count(Calls(setup.begin(), defaults), "glTexImage2D"), 0);
  // Textures: the one in initialize and one marker each in frames 4 and 7.
  int generated = Count(setup, "glGenTextures");
  // initialize runs before the first swap, so its texture is counted in setup; the two marker
  // LoadImage calls add the other two.
  for (const Calls& frame : run_->frames) generated += Count(frame, "glGenTextures");
  EXPECT_EQ(generated, 3);
}

TEST_F(GLCallsTest, EmptyFlushMakesNoGLCall) {
  // Only the frame's opening calls appear: flushing an empty batch binds and draws nothing.
  EXPECT_EQ(Frame(2), (Calls{"glLoadIdentity()", "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)"}));
}

TEST_F(GLCallsTest, FullBatchGoesOutAsOneDrawElements) {
  const Calls& frame = Frame(3);
  // 2500 quads times 4 indices gives count 10000; at 4 bytes per unsigned int the index blob is
  // 40000 bytes.
  EXPECT_EQ(Select(frame, {"glDrawElements", "glBegin"}),
            (Calls{"glDrawElements(mode = GL_QUADS, count = 10000, type = GL_UNSIGNED_INT, indices = blob(40000))"}))
      << Join(frame);
  EXPECT_EQ(Select(frame, {"glEnableClientState", "glDisableClientState"}),
            (Calls{"glEnableClientState(array = GL_VERTEX_ARRAY)", "glEnableClientState(array = GL_COLOR_ARRAY)",
                   "glEnableClientState(array = GL_TEXTURE_COORD_ARRAY)",
                   "glDisableClientState(array = GL_TEXTURE_COORD_ARRAY)",
                   "glDisableClientState(array = GL_COLOR_ARRAY)", "glDisableClientState(array = GL_VERTEX_ARRAY)"}));
}

TEST_F(GLCallsTest, BoxAfterAFullBatchFlushesItFirst) {
  const Calls& frame = Frame(4);
  // The 2501st box flushes the full batch. The single box left is drawn with glBegin after the
  // LoadImage marker, so it was still pending then.
  EXPECT_EQ(Select(frame, {"glDrawElements", "glGenTextures", "glBegin"}),
            (Calls{"glDrawElements(mode = GL_QUADS, count = 10000, type = GL_UNSIGNED_INT, indices = blob(40000))",
                   "glGenTextures", "glBegin(mode = GL_QUADS)"}))
      << Join(frame);
}

TEST_F(GLCallsTest, AlternatingTexturesAreEachDrawnInImmediateMode) {
  const Calls& frame = Frame(5);
  EXPECT_EQ(Count(frame, "glDrawElements"), 0) << Join(frame);
  // Every texture change flushes a one-box batch, and each one is drawn in immediate mode.
  EXPECT_EQ(Select(frame, {"glBindTexture", "glBegin"}),
            (Calls{"glBindTexture(target = GL_TEXTURE_2D, texture = 0)", "glBegin(mode = GL_QUADS)",
                   "glBindTexture(target = GL_TEXTURE_2D, texture = 1)", "glBegin(mode = GL_QUADS)",
                   "glBindTexture(target = GL_TEXTURE_2D, texture = 0)", "glBegin(mode = GL_QUADS)",
                   "glBindTexture(target = GL_TEXTURE_2D, texture = 1)", "glBegin(mode = GL_QUADS)"}));
  // Immediate mode: colour, four corners with fixed texture coordinates, colour reset.
  ASSERT_GE(frame.size(), 15u) << Join(frame);
  // Skips the two calls every frame opens with (glLoadIdentity, glClear). The box drawn at 50, 50
  // with size 10 spans 45 to 55 on each axis.
  const Calls firstQuad(frame.begin() + 2, frame.begin() + 15);
  EXPECT_EQ(firstQuad,
            (Calls{"glBindTexture(target = GL_TEXTURE_2D, texture = 0)", "glColor4f(red = 1, green = 1, blue = 1, alpha = 1)",
                   "glBegin(mode = GL_QUADS)", "glTexCoord2i(s = 1, t = 1)", "glVertex2f(x = 55, y = 55)",
                   "glTexCoord2i(s = 1, t = 0)", "glVertex2f(x = 55, y = 45)", "glTexCoord2i(s = 0, t = 0)",
                   "glVertex2f(x = 45, y = 45)", "glTexCoord2i(s = 0, t = 1)", "glVertex2f(x = 45, y = 55)", "glEnd()",
                   "glColor4f(red = 1, green = 1, blue = 1, alpha = 1)"}))
      << Join(frame);
}

TEST_F(GLCallsTest, FractionalWidthMakesABatchPerSegment) {
  const Calls& frame = Frame(6);
  EXPECT_EQ(Count(frame, "glDrawElements"), 0) << Join(frame);
  // The width of 2.5 reaches GL as 2. Each segment is its own batch, drawn in immediate mode.
  EXPECT_EQ(Select(frame, {"glLineWidth", "glBegin"}),
            (Calls{"glLineWidth(width = 2)", "glBegin(mode = GL_LINES)", "glLineWidth(width = 2)",
                   "glBegin(mode = GL_LINES)", "glLineWidth(width = 2)", "glBegin(mode = GL_LINES)"}));
  // Immediate mode: each end with its colour, untextured, colour reset after.
  ASSERT_GE(frame.size(), 11u) << Join(frame);
  // The first segment's nine calls, after the two opening ones. The end colours come from
  // DrawLine's two colour groups, red then blue.
  EXPECT_EQ(Calls(frame.begin() + 2, frame.begin() + 11),
            (Calls{"glLineWidth(width = 2)", "glBindTexture(target = GL_TEXTURE_2D, texture = 0)",
                   "glBegin(mode = GL_LINES)", "glColor4f(red = 1, green = 0, blue = 0, alpha = 1)",
                   "glVertex2f(x = 10, y = 10)", "glColor4f(red = 0, green = 0, blue = 1, alpha = 1)",
                   "glVertex2f(x = 200, y = 10)", "glEnd()", "glColor4f(red = 1, green = 1, blue = 1, alpha = 1)"}))
      << Join(frame);
}

TEST_F(GLCallsTest, WidthChangeFlushesTheEarlierSegmentsTogether) {
  const Calls& frame = Frame(7);
  // The two width-1 segments go out together as one glDrawElements of 4 indices (16 bytes) when
  // the width changes. The width-4 segment is drawn after the marker, so LoadImage left it
  // pending.
  EXPECT_EQ(Select(frame, {"glLineWidth", "glDrawElements", "glGenTextures", "glBegin"}),
            (Calls{"glLineWidth(width = 1)",
                   "glDrawElements(mode = GL_LINES, count = 4, type = GL_UNSIGNED_INT, indices = blob(16))",
                   "glGenTextures", "glLineWidth(width = 4)", "glBegin(mode = GL_LINES)"}))
      << Join(frame);
}

TEST_F(GLCallsTest, SetAdditiveBlendFlushesOnEveryCall) {
  const Calls& frame = Frame(8);
  // The first call flushes the pending box, then the line, before setting the blend. Each of the
  // five calls emits glBlendFunc even when the mode is unchanged. 0 counts as true in Lua, so
  // three calls give GL_ONE, and nil and false give the other two.
  EXPECT_EQ(Select(frame, {"glBegin", "glBlendFunc"}),
            (Calls{"glBegin(mode = GL_QUADS)", "glBegin(mode = GL_LINES)",
                   "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE)", "glBegin(mode = GL_QUADS)",
                   "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE)",
                   "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE)",
                   "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)",
                   "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)"}))
      << Join(frame);
}

}  // namespace
