// The overlay through the real host, on a private X server: a script's
// 60 000-deep call tree under an 800 x 600 window, over a white picture. The
// overlay fills the lines that fit with rows whose last column lies within the
// window, ends with the shorter "more" line and the worst-frame row, and
// darkens only what lies under its backdrop, the frame graph below the rows
// included.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "host_runner.h"
#include "overlay_capture.h"
#include "x11_window.h"

namespace {

// Each call of `down` replaces the one before it; the profiler nests a tail
// call's zone below the zone of the call it replaced, so the tree is 60 000
// nodes deep.
const char* const kScript = R"(
OpenWindow(800, 600)
local profiler = require "profiler"
local readyPath
local frames = 0
local function down(n)
  if n == 0 then return 0 end
  return down(n - 1)
end
function initialize(args)
  readyPath = args[1]
  profiler.start()
  down(60000)
  ShowProfiling(true)
end
function update()
  DrawBoxWithColor(400, 300, 800, 600, 0, 0, 1, 1, 1, 1)
  frames = frames + 1
  if frames == 10 then
    local rows = (#profiler.tree_string() + 1) / 80
    local file = io.open(readyPath, "w")
    file:write(rows)
    file:close()
  end
end
)";

constexpr int kLineHeight = 23;  // of res/font/consolas-20.fnt
constexpr int kAdvance = 12;
// The lines left above the frame graph (72 pixels) and its gap (4): 21, the
// worst-frame row the last of them.
constexpr int kLines = (600 - 25 - 4 - 72 - 4) / kLineHeight;
constexpr int kBackdropBottom = 25 + kLines * kLineHeight + 4 + 72 + 4;
constexpr int kBackdropRight = 25 + 64 * kAdvance + 4;  // rows of 25 + 39 characters
constexpr int kDarkened = 102;                          // white under black at 60%

bool IsDarkened(int green) { return std::abs(green - kDarkened) <= 4; }

// Text pixels (well above the darkened backdrop; glyph edges are blended) in
// line `line` of the overlay between x = left and right.
int TextPixels(const WindowPicture& picture, int line, int left, int right) {
  int count = 0;
  for (int y = 25 + line * kLineHeight; y < 25 + (line + 1) * kLineHeight; ++y)
    for (int x = left; x < right; ++x) count += picture.green(x, y) >= 170;
  return count;
}

TEST(OverlayHost, DeepTreeShowsTheLinesThatFitOverADarkenedPicture) {
  PrivateXServer server("1024x768x24");
  ASSERT_FALSE(server.display().empty());
  const std::string ready =
      (std::filesystem::temp_directory_path() / ("strobe-overlay-" + std::to_string(getpid()))).string();
  std::filesystem::remove(ready);

  HostRunOptions options;
  options.arguments.push_back(ready);
  options.timeoutSeconds = 60;
  const CapturedHostRun captured = RunHostAndCaptureWhenReady(kScript, server, ready, options, 0.5);
  const HostRunResult& run = captured.run;
  const WindowPicture& picture = captured.picture;
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "");
  const std::string rows = ReadFile(ready);
  std::filesystem::remove(ready);
  ASSERT_GE(std::atoi(rows.c_str()), 60000) << "the script's call tree: '" << rows << "'";
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);

  // The backdrop's padding on all four sides is darkened; just outside it the
  // picture is untouched.
  struct Point {
    int x, y;
    bool darkened;
  } points[] = {
      {22, 300, true},  {400, 22, true},  {kBackdropRight - 2, 300, true}, {400, kBackdropBottom - 2, true},
      {18, 300, false}, {400, 18, false}, {kBackdropRight + 1, 300, false}, {400, kBackdropBottom + 1, false},
      {799, 599, false},
  };
  for (const Point& point : points) {
    const int green = picture.green(point.x, point.y);
    if (point.darkened) {
      EXPECT_TRUE(IsDarkened(green)) << point.x << "," << point.y << ": " << green;
    } else {
      EXPECT_EQ(green, 255) << point.x << "," << point.y;
    }
  }

  // Every line that fits holds text. The table rows reach their last column
  // ("%") within the window; the line "... N more rows" and the worst-frame
  // row after it are short.
  static_assert(kLines == 21);
  for (int line = 0; line + 2 < kLines; ++line) {
    EXPECT_GT(TextPixels(picture, line, 25, 400), 20) << "line " << line;
    EXPECT_GT(TextPixels(picture, line, kBackdropRight - 4 - kAdvance, kBackdropRight - 4), 5) << "line " << line;
  }
  EXPECT_GT(TextPixels(picture, kLines - 2, 25, 400), 20) << "the more line";
  EXPECT_EQ(TextPixels(picture, kLines - 2, 400, kBackdropRight - 4), 0) << "the more line is short";
  EXPECT_GT(TextPixels(picture, kLines - 1, 25, 400), 20) << "the worst-frame row";
  EXPECT_EQ(TextPixels(picture, kLines - 1, 700, kBackdropRight - 4), 0) << "the worst-frame row is short";
}

}  // namespace
