// The GL calls OpenWindow makes and the size of the window it opens, recorded
// with apitrace from real runs of the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_trace.h"
#include "host_runner.h"

namespace {

// What one OpenWindow leaves in the trace once the extension loader's queries
// are left out: the GL defaults, the projection and the modelview.
Calls SetUpCalls(int width, int height) {
  return {"glShadeModel(mode = GL_SMOOTH)",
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
      const Calls setUp = SetUpCalls(width, height);
      expected.insert(expected.end(), setUp.begin(), setUp.end());
    }
    const Calls own = OwnCallsBeforeFirstFrame(run.calls);
    EXPECT_EQ(own, expected) << Join(own);
  }
}

}  // namespace
