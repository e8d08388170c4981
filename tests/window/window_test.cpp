// The window's GL defaults and projection in a real context, and key and mouse
// polling driven by real X input events.
#include <GL/glew.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "gl_window.h"
#include "host_runner.h"
#include "window/window.h"
#include "x11_window.h"

namespace {

// Checks, inside a live GL context, the state the window leaves after opening: fixed-function
// defaults, an orthographic projection in window pixels with y growing downwards, and culling of
// quads wound clockwise on screen. Key-name lookup is checked directly against a table of names
// and byte counts. The two Input tests start a private X server and run a Lua script through the
// host. From the whileRunning callback they focus the script's window and inject key, pointer and
// button events, then search the lines the script printed. The second test coordinates with the
// script through two files so the pointer moves during a single update.
class WindowDefaults : public GLWindowTest {};

TEST_F(WindowDefaults, GLStateAfterOpenWindow) {
  GLint value = 0;
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(clear[2], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  GLfloat depthClear = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
  EXPECT_EQ(depthClear, 1.0f);
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  glGetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &value);
  EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_BACK);
  glGetIntegerv(GL_FRONT_FACE, &value);
  EXPECT_EQ(value, GL_CCW);
  GLfloat lineWidth = 0;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(lineWidth, 1.0f);
  // Each listed capability must be enabled; the failure message prints the enum in hex to show
  // which one.
  for (GLenum capability : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D, GL_LINE_SMOOTH})
    EXPECT_TRUE(glIsEnabled(capability)) << std::hex << capability;
  // With the matrix mode left at GL_MODELVIEW, matrix calls that do not switch mode leave the
  // projection untouched.
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
}

TEST_F(WindowDefaults, ProjectionMapsWindowPixelsWithYDown) {
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // glOrtho(0, w, h, 0, -1, 1), column-major.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / kTestWindowWidth);
  // The y scale is negative because bottom is h and top is 0, so a larger y moves down the screen.
  EXPECT_FLOAT_EQ(projection[5], -2.0f / kTestWindowHeight);
  // -2/(far - near) with near -1 and far 1 gives -1.
  EXPECT_FLOAT_EQ(projection[10], -1.0f);
  // Elements 12 and 13 are the translation: x = 0 lands on clip -1 and y = 0 on clip +1, which
  // puts pixel (0, 0) at the top-left.
  EXPECT_FLOAT_EQ(projection[12], -1.0f);
  EXPECT_FLOAT_EQ(projection[13], 1.0f);
}

// Draws an untextured red quad through the given corners in window pixels.
void DrawRedQuad(const float (&corners)[4][2]) {
  // Texturing is switched off so a bound texture cannot tint the quad. The end of the function
  // re-enables it and resets the colour to white, matching the defaults the other tests expect.
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);
  for (const auto& corner : corners) glVertex2f(corner[0], corner[1]);
  glEnd();
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
}

TEST_F(WindowDefaults, CornersOfTheClientAreaAreTopLeftOriginAndWidthHeight) {
  // A 2x2 quad at the top-left, listed counter-clockwise on screen so it is not culled; pixel (2,
  // 2) lies just past its far edge.
  DrawRedQuad({{2, 2}, {2, 0}, {0, 0}, {0, 2}});
  const float w = kTestWindowWidth;
  const float h = kTestWindowHeight;
  // The same 2x2 quad reaching x = w and y = h, so the last pixel (w-1, h-1) is covered while
  // (w-3, h-3) is not.
  DrawRedQuad({{w, h}, {w, h - 2}, {w - 2, h - 2}, {w - 2, h}});
  // Uncovered pixels are expected as opaque black, the clear colour checked in
  // GLStateAfterOpenWindow.
  EXPECT_EQ(PixelAt(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(2, 2), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(kTestWindowWidth - 1, kTestWindowHeight - 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(kTestWindowWidth - 3, kTestWindowHeight - 3), (Rgba{0, 0, 0, 255}));
}

TEST_F(WindowDefaults, ScreenCounterClockwiseRectangleIsDrawnAndTheReverseIsCulled) {
  // Bottom-right, top-right, top-left, bottom-left in window coordinates.
  DrawRedQuad({{60, 60}, {60, 40}, {40, 40}, {40, 60}});
  // This quad runs bottom-right, bottom-left, top-left, top-right. That is clockwise on screen, so
  // with GL_CCW front faces and GL_BACK culling it is discarded and its centre stays black.
  DrawRedQuad({{140, 60}, {120, 60}, {120, 40}, {140, 40}});
  EXPECT_EQ(PixelAt(50, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(130, 50), (Rgba{0, 0, 0, 255}));
}

// One KeyCodeForName input. The length is passed separately so that an empty name and a name with
// an embedded NUL can be tested.
struct KeyNameCase {
  const char* name;
  unsigned long length;
  int code;
};

TEST(KeyCodes, FirstByteNamesThePrintableKey) {
  // Per these cases, only the first byte counts ("Space" gives 'S'), and lowercase letters come
  // back as uppercase codes. Digits and punctuation map to themselves. An empty name, or a first
  // byte that is NUL, a control character or 0x80 and above, gives 0.
  const KeyNameCase cases[] = {
      {"a", 1, 'A'},  {"A", 1, 'A'},  {"Space", 5, 'S'}, {" ", 1, 32},    {"", 0, 0},      {"z", 1, 'Z'},
      {"1", 1, '1'},  {";", 1, ';'},  {"[", 1, '['},     {"\x80", 1, 0},  {"\xff", 1, 0},  {"\t", 1, 0},
      {"\0a", 2, 0},  {"`", 1, '`'},  {"{", 1, '{'},
  };
  for (const KeyNameCase& c : cases) EXPECT_EQ(KeyCodeForName(c.name, c.length), c.code) << "'" << c.name << "'";
}

// The script prints its key and mouse view whenever it changes; the test holds
// real keys and buttons down through XTEST.
const char* kInputScript = R"(
OpenWindow(200, 150)
function initialize() end
local last = ''
local started
function update(time)
  started = started or time
  local x, y, left, right = GetMouse()
  local line = string.format('a=%s A=%s Space=%s s=%s blank=%s empty=%s high=%s mouse=%d,%d,%s,%s',
    tostring(GetKey('a')), tostring(GetKey('A')), tostring(GetKey('Space')), tostring(GetKey('s')),
    tostring(GetKey(' ')), tostring(GetKey('')), tostring(GetKey('\200')), x, y, tostring(left), tostring(right))
  if line ~= last then print(line) last = line end
  if time - started > 6 then os.exit(0) end
end
)";

TEST(Input, KeysAndMouseFollowRealEvents) {
  // Other tests' windows would take the keyboard focus on a shared display.
  PrivateXServer server;
  // The test stops here when the server reports no display name.
  ASSERT_FALSE(server.display().empty());
  HostRunOptions options;
  options.timeoutSeconds = 15;
  // The host gets DISPLAY pointing at the private server, so its window opens there.
  options.environment.push_back({"DISPLAY", server.display()});
  // Runs alongside the host with its pid. Input is injected only once a window of that pid
  // appears; otherwise it returns and the output checks below fail.
  options.whileRunning = [&server](pid_t pid) {
    X11Session x11(server.display());
    if (!x11.waitForWindowOf(pid)) return;
    x11.focus();
    x11.movePointer(0, 0);
    // Each 0.3 s pause lets the script's update loop see and print one state before the next
    // change.
    SleepSeconds(0.3);
    for (unsigned long key : {XK_a, XK_s, XK_space}) {
      x11.key(key, true);
      SleepSeconds(0.3);
      x11.key(key, false);
      SleepSeconds(0.3);
    }
    x11.movePointer(17, 23);
    x11.button(1, true);
    x11.button(3, true);
    SleepSeconds(0.3);
    x11.button(1, false);
    x11.button(3, false);
    SleepSeconds(0.3);
    x11.requestClose();
  };
  const HostRunResult run = RunHost(kInputScript, options);
  // The script exits with status 0 on its own after more than six seconds of update time.
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::string off = "empty=false high=false";
  // While 'a' is held, both 'a' and 'A' report true. The pointer was moved to 0,0 before any key
  // went down.
  EXPECT_NE(run.output.find("a=true A=true Space=false s=false blank=false " + off + " mouse=0,0,false,false"),
            std::string::npos)
      << run.output;
  // Holding the s key sets both s and Space, since names are looked up by their first byte and
  // 'Space' starts with 'S'.
  EXPECT_NE(run.output.find("a=false A=false Space=true s=true blank=false " + off), std::string::npos)
      << run.output;
  // The space bar answers to ' ' only, not to the name 'Space'.
  EXPECT_NE(run.output.find("a=false A=false Space=false s=false blank=true " + off), std::string::npos)
      << run.output;
  // Buttons 1 and 3 are reported as left and right, both down at once at the new pointer position.
  EXPECT_NE(run.output.find("mouse=17,23,true,true"), std::string::npos) << run.output;
  // The empty name and the non-ASCII name must never read as pressed in any printed line.
  EXPECT_EQ(run.output.find("empty=true"), std::string::npos);
  EXPECT_EQ(run.output.find("high=true"), std::string::npos);
}

// Once the pointer rests at (10, 10), one update signals the test through a
// file, waits inside itself until the test has moved the pointer, and reads
// the mouse again; the next update reads it once more.
const char* kMouseWithinOneUpdateScript = R"(
OpenWindow(200, 150)
local ready, moved
function initialize(args) ready, moved = args[1], args[2] end
local waited = false
local started
function update(time)
  started = started or time
  local x, y = GetMouse()
  if waited then
    print(string.format("next update: %d,%d", x, y))
    os.exit(0)
  end
  if x == 10 and y == 10 then
    io.open(ready, "w"):close()
    local deadline = os.time() + 10
    while os.time() < deadline do
      local file = io.open(moved)
      if file then file:close() break end
    end
    local x2, y2 = GetMouse()
    print(string.format("same update: %d,%d then %d,%d", x, y, x2, y2))
    waited = true
  end
  if time - started > 20 then os.exit(0) end
end
)";

TEST(Input, MouseStaysAsOfTheLastSwapWithinOneUpdate) {
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  // The pid in the names keeps concurrent runs apart. Both files are removed first so a stale one
  // cannot release either side early.
  const std::string scratch = ::testing::TempDir() + "strobe_mouse_" + std::to_string(getpid());
  const std::string ready = scratch + "_ready";
  const std::string moved = scratch + "_moved";
  unlink(ready.c_str());
  unlink(moved.c_str());
  HostRunOptions options;
  options.timeoutSeconds = 30;
  // The script receives these paths as args[1] and args[2] in initialize.
  options.arguments = {ready, moved};
  options.environment.push_back({"DISPLAY", server.display()});
  options.whileRunning = [&](pid_t pid) {
    X11Session x11(server.display());
    if (!x11.waitForWindowOf(pid)) return;
    x11.focus();
    // The script signals only once it reads the pointer at exactly 10,10.
    x11.movePointer(10, 10);
    // Waits up to about 10 s (500 x 0.02 s) for the ready file. On timeout the pointer still
    // moves, and the output check fails.
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i) SleepSeconds(0.02);
    // This move happens while the script is still inside the update that wrote the ready file,
    // busy-waiting for the moved file written next.
    x11.movePointer(60, 70);
    WriteFile(moved, "");
  };
  const HostRunResult run = RunHost(kMouseWithinOneUpdateScript, options);
  // Removed again after the run, whether or not it passed.
  unlink(ready.c_str());
  unlink(moved.c_str());
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // Inside that update GetMouse still returns 10,10 after the real move; only the following update
  // sees 60,70.
  EXPECT_NE(run.output.find("same update: 10,10 then 10,10\nnext update: 60,70\n"), std::string::npos)
      << run.output;
}

}  // namespace
