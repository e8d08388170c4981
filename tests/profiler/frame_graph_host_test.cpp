// The overlay's frame graph through the real host, on a private X server: a
// script with one frame made slow on purpose (about 150 ms of work in a named
// function) among fast frames. In the captured window every bar is as tall as
// its frame, from the times the script itself was given (the same clock), the
// slow frame's bar the tallest; the lines at 16.7 and 33.3 ms lie 24 and 48
// pixels above the graph's bottom, labelled on the right; and the worst-frame row above the graph
// reads the slow frame's time and names the slow function, compared pixel for
// pixel with the same row drawn here in the same font.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// X11 names its font handle Font too; here it goes by another name.
#define Font X11Font
#include "x11_window.h"
#undef Font

#include "gl_window.h"
#include "graph_shade.h"
#include "host_runner.h"
#include "overlay_capture.h"
#include "profiler/overlay.h"
#include "text/font.h"
#include "text/text_mesh.h"

namespace {

// Fast frames for 1.2 seconds, then the slow frame; 20 frames later the script
// writes the times it was given and holds that frame until the test has taken
// its picture, so the window keeps showing the frame before.
const char* const kScript = R"(
OpenWindow(800, 600)
local profiler = require "profiler"
local function slowStep()
  local stop, x = os.clock() + 0.15, 0
  repeat
    for i = 1, 20000 do x = x + i end
  until os.clock() >= stop
  return x
end
local readyPath, donePath
local times, slowFrame = {}, nil
function initialize(args)
  readyPath, donePath = args[1], args[2]
  profiler.start()
  ShowProfiling(true)
end
function update(time)
  times[#times + 1] = time
  if not slowFrame and time - times[1] > 1.2 then
    slowFrame = #times
    slowStep()
  end
  if slowFrame and #times == slowFrame + 20 then
    local file = io.open(readyPath .. ".part", "w")
    file:write(slowFrame, "\n")
    for _, t in ipairs(times) do file:write(string.format("%.17g\n", t)) end
    file:close()
    os.rename(readyPath .. ".part", readyPath)
    for _ = 1, 400 do
      local done = io.open(donePath)
      if done then done:close() break end
      os.execute("sleep 0.05")
    end
  end
end
)";
constexpr int kSlowStepLine = 4;

Shade ShadeOf(uint32_t rgb) { return ShadeOfRgb(int(rgb >> 16) & 0xff, int(rgb >> 8) & 0xff, int(rgb) & 0xff); }

Shade ExpectedShade(double seconds) {
  if (seconds <= kFrameGraphLineSeconds[0]) return Shade::Green;
  if (seconds <= kFrameGraphLineSeconds[1]) return Shade::Amber;
  return Shade::Red;
}

// The row drawn in this process's own window, white on black, at (25, 25)
// shifted left by `shift` pixels; the pixels of [25, 25 + width) x [25, 25 +
// lineHeight) as 0xRRGGBB.
std::vector<uint32_t> ReferenceRow(const Font& font, const std::string& row, int shift, int width) {
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  TextMesh* mesh = MakeText(font, row, -1);
  DrawTextMesh(*mesh, 25 - shift, 25, 1.0f, 1.0f, 1.0f, 1.0f);
  FreeTextMesh(mesh);
  std::vector<uint32_t> pixels;
  for (int y = 25; y < 25 + font.lineHeight; ++y)
    for (int x = 25; x < 25 + width; ++x) {
      const Rgba pixel = PixelAt(x, y);
      pixels.push_back(uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]));
    }
  return pixels;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
  return most;
}

class FrameGraphHost : public GLWindowTest {};

TEST_F(FrameGraphHost, SlowFrameIsTheTallestBarAndTheWorstRowNamesIt) {
  PrivateXServer server("1024x768x24");
  ASSERT_FALSE(server.display().empty());
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("strobe-frame-graph-" + std::to_string(getpid()));
  const std::string ready = base.string() + ".ready", done = base.string() + ".done";
  std::filesystem::remove(ready);
  std::filesystem::remove(done);

  HostRunOptions options;
  options.arguments = {ready, done};
  options.timeoutSeconds = 60;
  const CapturedHostRun captured = RunHostAndCaptureWhenReady(kScript, server, ready, options, 0.3, done);
  const HostRunResult& run = captured.run;
  const WindowPicture& picture = captured.picture;
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "");

  std::ifstream file(ready);
  size_t slowFrame = 0;
  file >> slowFrame;
  std::vector<double> times;  // times[k] is the start of frame k + 1
  for (double time; file >> time;) times.push_back(time);
  std::filesystem::remove(ready);
  std::filesystem::remove(done);
  ASSERT_GT(slowFrame, 0u);
  ASSERT_EQ(times.size(), slowFrame + 20);
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);

  // The picture is the frame before the held one; its graph ends with the
  // frame before that, the newest bar at the right.
  const size_t shownFrame = times.size() - 1;  // 1-based: the frame whose picture shows
  const size_t newest = shownFrame - 1;
  const auto duration = [&](size_t frame) { return times[frame] - times[frame - 1]; };  // 1-based frame
  const int graphRight = kOverlayLeft + int(kFrameHistoryLength) * kFrameGraphMaxPitch;
  const auto barColumn = [&](size_t age) { return graphRight - int(age + 1) * kFrameGraphMaxPitch + 1; };

  // The graph's bottom: below the newest bar's lowest pixel.
  int graphBottom = -1;
  for (int y = picture.height - 1; y >= 0 && graphBottom < 0; --y)
    if (ShadeOf(picture.at(barColumn(0), y)) == ExpectedShade(duration(newest))) graphBottom = y + 1;
  ASSERT_GT(graphBottom, 25 + 3 * 23) << "no newest bar found";

  // The reference lines, in the gap after the newest bar: nothing else there.
  for (int y = graphBottom - kFrameGraphHeight; y < graphBottom; ++y) {
    const bool onLine = y == graphBottom - 24 || y == graphBottom - 48;
    EXPECT_EQ(ShadeOf(picture.at(graphRight - 1, y)), onLine ? Shade::Line : Shade::Black) << "y " << y;
  }

  // Each line's label right of the graph, centred on it ("33.3 ms" above
  // "16.7 ms"), and nothing further right.
  const auto labelPixels = [&](int left, int right, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += picture.green(x, y) >= 150;
    return count;
  };
  for (const int line : {graphBottom - 48, graphBottom - 24}) {
    EXPECT_GT(labelPixels(graphRight + 6, graphRight + 6 + 7 * 12, line - 8, line + 8), 40) << "label at " << line;
    EXPECT_EQ(labelPixels(graphRight, graphRight + 6, line - 8, line + 8), 0) << "gap before the label at " << line;
  }
  EXPECT_EQ(labelPixels(graphRight + 6 + 7 * 12 + 1, 800, graphBottom - kFrameGraphHeight, graphBottom), 0);

  // Every bar as tall as its frame; the slow frame's the tallest, cut at the
  // graph's top (the others, of a few milliseconds, are far below it).
  const size_t bars = std::min(kFrameHistoryLength, newest);
  ASSERT_GT(newest - slowFrame, 0u);
  const size_t slowAge = newest - slowFrame;
  for (size_t age = 0; age < bars; ++age) {
    const double seconds = duration(newest - age);
    const int x = barColumn(age);
    // Up from the bottom through the bar; a reference line crossing it hides
    // one of its pixels, and one lying on its top leaves its height one short
    // or not.
    const auto onLine = [&](int y) { return y == graphBottom - 24 || y == graphBottom - 48; };
    int top = graphBottom;
    for (int y = graphBottom - 1; y >= graphBottom - kFrameGraphHeight; --y) {
      const Shade shade = ShadeOf(picture.at(x, y));
      if (shade != ExpectedShade(seconds) && !(onLine(y) && shade == Shade::Line)) break;
      top = y;
    }
    const int expected = FrameBarHeight(seconds, kFrameGraphHeight);
    if (onLine(top) && expected == graphBottom - top - 1) continue;
    EXPECT_EQ(graphBottom - top, expected) << "frame " << newest - age << " of " << seconds * 1000 << " ms";
  }
  EXPECT_GE(duration(slowFrame), 0.15);
  EXPECT_EQ(ShadeOf(picture.at(barColumn(slowAge), graphBottom - kFrameGraphHeight)), Shade::Red);
  EXPECT_EQ(ShadeOf(picture.at(barColumn(slowAge), graphBottom - kFrameGraphHeight - 1)), Shade::Black)
      << "cut at the graph's top";

  // The worst frame among those that started within a second of the shown
  // frame's start: the slow one, unless the machine stalled a frame longer.
  size_t worst = newest;
  for (size_t frame = newest; frame > 0 && newest - frame < bars; --frame) {
    if (frame != newest && times[frame - 1] < times[shownFrame - 1] - 1.0) break;
    if (duration(frame) > duration(worst)) worst = frame;
  }
  char milliseconds[32];
  snprintf(milliseconds, sizeof milliseconds, "%.1f ms", duration(worst) * 1000.0);
  std::string row = std::string("worst frame ") + milliseconds;
  if (worst == slowFrame) row += ": @res/main.lua(" + std::to_string(kSlowStepLine) + "):slowStep";
  EXPECT_EQ(worst, slowFrame) << "a frame of " << duration(worst) * 1000 << " ms beat the slow one";

  // The row lies right above the graph; compare it with the same row drawn here.
  Font* font = LoadFontFile(SourcePath("res/font/consolas-20.fnt").c_str(), SourcePath("res/font/").c_str());
  ASSERT_NE(font, nullptr);
  const int rowTop = graphBottom - kFrameGraphHeight - kFrameGraphGap - font->lineHeight;
  const int strip = kTestWindowWidth - 25 - 7;  // columns compared per drawing
  const int rowWidth = int(row.size()) * 12 + 12;
  int differing = 0, lit = 0;
  for (int shift = 0; shift < rowWidth; shift += strip) {
    const std::vector<uint32_t> reference = ReferenceRow(*font, row, shift, strip);
    for (int y = 0; y < font->lineHeight; ++y)
      for (int x = 0; x < strip && 25 + shift + x < 790; ++x) {
        const uint32_t want = reference[size_t(y * strip + x)];
        const uint32_t got = picture.at(25 + shift + x, rowTop + y);
        lit += (want & 0xff) > 128;
        differing += ChannelDistance(want, got) > 24;
      }
  }
  FreeFont(font);
  EXPECT_GT(lit, 300) << "the reference row is drawn";
  EXPECT_LT(differing, 10) << "the overlay's row is not \"" << row << "\"";
}

}  // namespace
