// The GL calls OpenWindow makes and the size of the window it opens, recorded
// with apitrace from real runs of the host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_trace.h"
#include "host_runner.h"
#include "x11_window.h"

namespace {

// What one OpenWindow leaves in the trace once the extension loader's queries
// are left out: the GL defaults, the projection and the modelview. Only the
// window's first set-up pushes the matrix stacks; later ones load in place.
Calls SetUpCalls(int width, int height, bool first) {
  Calls calls = {"glShadeModel(mode = GL_SMOOTH)",
          "glClearColor(red = 0, green = 0, blue = 0, alpha = 1)",
          "glClearDepth(depth = 1)",
          "glDepthFunc(func = GL_LEQUAL)",
          "glEnable(cap = GL_DEPTH_TEST)",
          "glHint(target = GL_PERSPECTIVE_CORRECTION_HINT, mode = GL_NICEST)",
          "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)",
          "glEnable(cap = GL_BLEND)",
          "glCullFace(mode = GL_BACK)",
          "glEnable(cap = GL_CULL_FACE)",
          "glEnable(cap = GL_TEXTURE_2D)",
          "glEnable(cap = GL_LINE_SMOOTH)",
          "glHint(target = GL_LINE_SMOOTH_HINT, mode = GL_NICEST)",
          "glLineWidth(width = 1)",
          "glMatrixMode(mode = GL_PROJECTION)",
          "glPushMatrix()",
          "glLoadIdentity()",
          "glOrtho(left = 0, right = " + std::to_string(width) + ", bottom = " + std::to_string(height) +
              ", top = 0, zNear = -1, zFar = 1)",
          "glMatrixMode(mode = GL_MODELVIEW)",
          "glPushMatrix()",
          "glLoadIdentity()"};
  if (!first) calls.erase(std::remove(calls.begin(), calls.end(), "glPushMatrix()"), calls.end());
  return calls;
}

// The calls from the script's start to the end of its main chunk, which prints
// a marker (LoadImage of a missing file makes no GL call and is traced by
// nothing, so the first frame's glLoadIdentity/glClear ends the range instead).
Calls OwnCallsBeforeFirstFrame(const Calls& calls) {
  Calls own;
  for (const std::string& call : calls) {
    if (StartsWith(call, "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)")) {
      // The frame loop's glLoadIdentity comes right before its glClear.
      if (!own.empty() && own.back() == "glLoadIdentity()") own.pop_back();
      break;
    }
    // glX calls, apitrace's restated state, and the extension loader's queries.
    if (StartsWith(call, "glX") || call.find("// fake") != std::string::npos || StartsWith(call, "glGet")) continue;
    // The windowing library clears a new window once before it is shown.
    if (call == "glClear(mask = GL_COLOR_BUFFER_BIT)") continue;
    own.push_back(call);
  }
  return own;
}

// The size of the window's drawable, as apitrace restates it on glXMakeCurrent.
std::string DrawableSize(const Calls& calls) {
  for (const std::string& call : calls)
    if (StartsWith(call, "glViewport(x = 0, y = 0, width = ") && call.find("// fake") != std::string::npos) {
      const size_t width = call.find("width = ") + 8;
      const size_t height = call.find("height = ") + 9;
      return call.substr(width, call.find(',', width) - width) + "x" +
             call.substr(height, call.find(')', height) - height);
    }
  return "none";
}

struct OpenWindowCase {
  const char* calls;       // the main chunk's OpenWindow calls
  int refusals;            // "Error, could not create window." printed
  const char* windowSize;  // the drawable's size, or "none"
  std::vector<std::pair<int, int>> projections;  // one set-up per pair, in order
};

TEST(OpenWindowCalls, SizesRefusalsAndRepeatedCalls) {
  ASSERT_TRUE(FileExists(kGLTracer)) << "apitrace's tracer is missing (Debian package apitrace-tracers)";
  const OpenWindowCase cases[] = {
      {"OpenWindow(320, 240)", 0, "320x240", {{320, 240}}},
      // A side of 0: both give 640 x 480, one takes 4:3 from the other
      // (rounded down), and the projection spans the window.
      {"OpenWindow(0, 0)", 0, "640x480", {{640, 480}}},
      {"OpenWindow(0, 300)", 0, "400x300", {{400, 300}}},
      {"OpenWindow(400, 0)", 0, "400x300", {{400, 300}}},
      {"OpenWindow(0, 301)", 0, "401x301", {{401, 301}}},
      {"OpenWindow(0, 1)", 0, "1x1", {{1, 1}}},
      // Refused: no window, no GL call.
      {"OpenWindow(-1, 300)", 1, "none", {}},
      {"OpenWindow(300, -1)", 1, "none", {}},
      {"OpenWindow(-1, 0)", 1, "none", {}},
      {"OpenWindow(16385, 100)", 1, "none", {}},
      {"OpenWindow(0, 12289)", 1, "none", {}},  // 16385 wide
      {"OpenWindow(1, 0)", 1, "none", {}},      // 0 high
      // A second call prints the error and sets the open window's GL state
      // and projection up again, for the size it asked for.
      {"OpenWindow(320, 240) OpenWindow(200, 100)", 1, "320x240", {{320, 240}, {200, 100}}},
      {"OpenWindow(320, 240) OpenWindow(0, 0)", 1, "320x240", {{320, 240}, {640, 480}}},
      {"OpenWindow(320, 240) OpenWindow(0, 90)", 1, "320x240", {{320, 240}, {120, 90}}},
      {"OpenWindow(-1, 5) OpenWindow(200, 100)", 1, "200x100", {{200, 100}}},
      // A second call with a size that is refused prints the error and
      // leaves the open window's set-up as it was.
      {"OpenWindow(320, 240) OpenWindow(-320, 240)", 1, "320x240", {{320, 240}}},
      {"OpenWindow(320, 240) OpenWindow(1, 0)", 1, "320x240", {{320, 240}}},
      {"OpenWindow(320, 240) OpenWindow(16385, 10) OpenWindow(200, 100)", 2, "320x240", {{320, 240}, {200, 100}}},
  };
  for (const OpenWindowCase& c : cases) {
    SCOPED_TRACE(c.calls);
    // The first frame ends the run.
    const TracedHostRun run = TraceHostRun(std::string(c.calls) + R"(
io.write("<main chunk done>")
function initialize() end
function update() os.exit(0) end
)");
    ASSERT_EQ(run.host.exitStatus, 0) << run.host.output << run.host.errors;
    EXPECT_EQ(CountOccurrences(run.host.output, "Error, could not create window."), c.refusals) << run.host.output;
    // No line end after the message.
    if (c.refusals > 0) {
      EXPECT_NE(run.host.output.find("Error, could not create window.<main chunk done>"), std::string::npos)
          << run.host.output;
    }
    EXPECT_EQ(DrawableSize(run.calls), c.windowSize);
    Calls expected;
    for (const auto& [width, height] : c.projections) {
      const Calls setUp = SetUpCalls(width, height, expected.empty());
      expected.insert(expected.end(), setUp.begin(), setUp.end());
    }
    const Calls own = OwnCallsBeforeFirstFrame(run.calls);
    EXPECT_EQ(own, expected) << Join(own);
  }
}

// A red 40 x 40 box drawn every frame after the main chunk's OpenWindow calls:
// its pixels on the real screen, and the GL errors of the run when its record
// is replayed.
struct DrawnBoxCase {
  const char* calls;
  long redPixels;
};

TEST(OpenWindowCalls, RepeatedAndRefusedCallsKeepDrawingRightWithoutGLErrors) {
  ASSERT_TRUE(FileExists(kGLTracer)) << "apitrace's tracer is missing (Debian package apitrace-tracers)";
  const DrawnBoxCase cases[] = {
      {"OpenWindow(320, 240)", 1600},
      // A refused size mirrored the picture (and culled the box) or flattened it.
      {"OpenWindow(320, 240) OpenWindow(-320, 240)", 1600},
      {"OpenWindow(320, 240) OpenWindow(1, 0)", 1600},
      // Each set-up pushed both matrix stacks; Mesa's projection stack holds 32.
      {"for i = 1, 100 do OpenWindow(320, 240) end", 1600},
      // The last size counts: drawing twice as large over the same window.
      {"for i = 1, 99 do OpenWindow(320, 240) end OpenWindow(160, 120)", 6400},
  };
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  for (const DrawnBoxCase& c : cases) {
    SCOPED_TRACE(c.calls);
    const std::string drawn = ::testing::TempDir() + "strobe_drawn_box_" + std::to_string(getpid());
    unlink(drawn.c_str());
    long redPixels = -1;
    HostRunOptions options;
    options.arguments = {drawn};
    options.timeoutSeconds = 60;
    options.environment = {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}};
    options.whileRunning = [&](pid_t pid) {
      X11Session session(server.display());
      if (!session.waitForWindowOf(pid, 30)) return;
      for (int i = 0; i < 1500 && !FileExists(drawn); ++i) SleepSeconds(0.02);
      redPixels = session.countPixels(0xff0000);
      session.requestClose();
    };
    const TracedHostRun run = TraceHostRun(std::string(c.calls) + R"(
local drawn
local frames = 0
function initialize(args) drawn = args[1] end
function update()
  DrawBoxWithColor(60, 60, 40, 40, 0, 0, 1, 0, 0, 1)
  frames = frames + 1
  if frames == 5 then io.open(drawn, "w"):close() end
end
)",
                                           options, true);
    unlink(drawn.c_str());
    EXPECT_EQ(run.host.exitStatus, 0) << run.host.output << run.host.errors;
    EXPECT_EQ(redPixels, c.redPixels);
    EXPECT_FALSE(run.calls.empty()) << "no trace";
    EXPECT_TRUE(run.replayErrors.empty())
        << run.replayErrors.size() << " GL errors on replay, the first: " << run.replayErrors.front();
  }
}

}  // namespace
