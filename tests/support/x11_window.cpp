/*
 * Finds a process's top-level X window and acts on it from outside, and starts a private Xvfb
 * server. Each X11Session holds one display connection. waitForWindowOf has to find and store the
 * window first, because focus, pointer moves, captures, pixel reads and close requests all act on
 * that stored window. Key and button presses are faked through XTEST, and each call syncs so the
 * server has handled it before the call returns. PrivateXServer starts Xvfb as a child, learns its
 * display number through a pipe, and stops it when destroyed.
 */
#include "x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// The handler that was in place before any session installed ours. It is shared by all sessions in
// the process, and errors other than BadWindow still go to it.
XErrorHandler defaultErrorHandler = nullptr;

// Other processes' windows on a shared display can vanish between listing
// them and reading their properties; Xlib's default handler would end the
// test process for that.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  // Returning 0 drops the error; the failed request then reports failure and the search moves on
  // to the next window.
  if (error->error_code == BadWindow) return 0;
  return defaultErrorHandler != nullptr ? defaultErrorHandler(display, error) : 0;
}

Window FindWindowOfProcess(Display* display, Window root, Atom pidAtom, pid_t pid) {
  Window rootReturn;
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  // Depth first: each child is checked, then its own subtree, until a match is found. The result
  // is 0 when the tree query fails or nothing matches.
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type;
    int format;
    unsigned long items;
    unsigned long after;
    unsigned char* data = nullptr;
    // Asks for one 32-bit CARDINAL item; Xlib hands format-32 data back as an array of long, hence
    // the unsigned long read below.
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
      XWindowAttributes attributes;
      // A window with the right pid that is not yet viewable is skipped, and the caller polls
      // again.
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
      XFree(data);
    }
    if (found == 0) found = FindWindowOfProcess(display, children[i], pidAtom, pid);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

X11Session::X11Session(const std::string& display)
    : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
  XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindows);
  // Skipping our own handler keeps a second session from storing it as the default, which would
  // make non-BadWindow errors call it again without end.
  if (previous != IgnoreVanishedWindows) defaultErrorHandler = previous;
}

X11Session::~X11Session() {
  if (display_) XCloseDisplay(display_);
}

bool X11Session::waitForWindowOf(pid_t pid, double timeoutSeconds) {
  if (display_ == nullptr) return false;
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // Polls every 20 ms. Once a window is found, window_ stays set and later calls return at once.
  while (window_ == 0 && std::chrono::steady_clock::now() < deadline) {
    window_ = FindWindowOfProcess(display_, DefaultRootWindow(display_), pidAtom, pid);
    if (window_ == 0) SleepSeconds(0.02);
  }
  return window_ != 0;
}

void X11Session::focus() {
  movePointer(1, 1);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  // XSync waits until the server has processed the requests, so the focus change has happened when
  // this returns.
  XSync(display_, False);
}

void X11Session::movePointer(int x, int y) {
  XWarpPointer(display_, None, window_, 0, 0, 0, 0, x, y);
  XSync(display_, False);
}

void X11Session::key(unsigned long keysym, bool down) {
  // The keycode comes from this connection's keyboard map, so a connection opened after a layout
  // switch presses the new layout's keys.
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
  XSync(display_, False);
}

void X11Session::button(unsigned int number, bool down) {
  XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
  XSync(display_, False);
}

long X11Session::countPixels(unsigned long rgb) {
  XWindowAttributes attributes;
  if (window_ == 0 || !XGetWindowAttributes(display_, window_, &attributes)) return 0;
  XImage* image = XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  long count = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) count += (XGetPixel(image, x, y) & 0xffffff) == rgb;
  XDestroyImage(image);
  return count;
}

void X11Session::requestClose() {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // l[0] names the protocol and l[1] carries the timestamp, the layout a WM_PROTOCOLS message
  // uses.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display_, window_, False, NoEventMask, &event);
  XSync(display_, False);
}

WindowPicture X11Session::capture() {
  WindowPicture picture;
  XWindowAttributes attributes;
  if (display_ == nullptr || window_ == 0 || !XGetWindowAttributes(display_, window_, &attributes)) return picture;
  XImage* image = XGetImage(display_, window_, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  picture.width = image->width;
  picture.height = image->height;
  // Rows are stored from the top, matching at(x, y), which indexes y * width + x.
  picture.pixels.reserve(size_t(image->width) * size_t(image->height));
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) picture.pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
  XDestroyImage(image);
  return picture;
}

unsigned long X11Session::pixel(int x, int y) {
  XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
  // A failed read gives 0, the same value as a black pixel.
  if (image == nullptr) return 0;
  const unsigned long colour = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return colour;
}

bool SendCloseRequest(pid_t pid, double timeoutSeconds, const std::string& display) {
  X11Session session(display);
  // The connection closes when the session goes out of scope, after requestClose has synced.
  if (!session.waitForWindowOf(pid, timeoutSeconds)) return false;
  session.requestClose();
  return true;
}

PrivateXServer::PrivateXServer(const std::string& screen) {
  int fds[2];
  // Without a pipe no server is started, and display_ stays empty for callers to check.
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: a server that resets when its last client leaves refuses the
    // next host started right after.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only when execlp fails; the parent then reads end of file and display_ stays empty.
    _exit(127);
  }
  // Once the parent has closed its write end, the read loop ends if the child exits without
  // writing.
  close(fds[1]);
  // Xvfb writes its display number and a line feed once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Digits "99" read before the line feed give ":99".
  if (!number.empty()) display_ = ":" + number;
}

bool PrivateXServer::setKeyboardLayout(const std::string& layout) {
  if (display_.empty()) return false;
  const std::string command = "setxkbmap -display '" + display_ + "' '" + layout + "' 2>&1";
  // system returns 0 only when the shell command exits with status 0.
  return std::system(command.c_str()) == 0;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting reaps the server, so its display is gone before the destructor returns.
    waitpid(pid_, nullptr, 0);
  }
}
