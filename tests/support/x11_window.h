#pragma once
// Drives the host's window from outside, as a user and a window manager would:
// real X events through the XTEST extension, and WM_DELETE_WINDOW requests.
#include <sys/types.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A picture of a window: 0xRRGGBB per pixel, rows from the top.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  int green(int x, int y) const { return int((at(x, y) >> 8) & 0xff); }
};

class X11Session {
 public:
  // Connects to `display`, or to $DISPLAY when it is empty.
  explicit X11Session(const std::string& display = "");
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // Waits until a viewable top-level window of process `pid` exists.
  bool waitForWindowOf(pid_t pid, double timeoutSeconds = 10.0);
  // Gives the window the keyboard focus and puts the pointer over it.
  void focus();
  // Pointer position relative to the window's client area.
  void movePointer(int x, int y);
  // Presses or releases the key that produces `keysym` (XK_a, XK_space ...).
  void key(unsigned long keysym, bool down);
  // Presses or releases mouse button 1 (left) to 3 (right).
  void button(unsigned int number, bool down);
  // How many pixels of the window's client area show the colour 0xRRGGBB.
  long countPixels(unsigned long rgb);
  // Sends WM_DELETE_WINDOW, as a window manager's close button does.
  void requestClose();
  // What the window shows now (empty when it cannot be read). The window must
  // lie on the screen: parts outside it have no defined contents.
  WindowPicture capture();
  // The window found by waitForWindowOf; 0 before.
  Window window() const { return window_; }
  // The colour shown at a point of the window's client area, as 0xRRGGBB.
  unsigned long pixel(int x, int y);

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// Waits for the window of `pid` and sends it a close request.
bool SendCloseRequest(pid_t pid, double timeoutSeconds = 10.0, const std::string& display = "");

void SleepSeconds(double seconds);

// A private Xvfb server for tests that need the keyboard focus to themselves.
class PrivateXServer {
 public:
  // `screen` is Xvfb's screen geometry, WIDTHxHEIGHTxDEPTH.
  explicit PrivateXServer(const std::string& screen = "640x480x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  // ":N", or empty when the server could not be started.
  const std::string& display() const { return display_; }
  // Switches the server's keyboard to an XKB layout ("de", "fr") with setxkbmap;
  // false when that fails.
  bool setKeyboardLayout(const std::string& layout);

 private:
  pid_t pid_ = -1;
  std::string display_;
};
