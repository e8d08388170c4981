#include "window/keyboard_layout_watch.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

namespace {

Display* watch = nullptr;

}  // namespace

void WatchKeyboardLayout() {
  StopWatchingKeyboardLayout();
  Display* glfwDisplay = glfwGetX11Display();
  if (glfwDisplay == nullptr) return;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  watch = XkbOpenDisplay(DisplayString(glfwDisplay), nullptr, nullptr, &major, &minor, nullptr);
  if (watch == nullptr) return;
  constexpr unsigned int kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(watch, XkbUseCoreKbd, kMapEvents, kMapEvents);
  XkbSelectEventDetails(watch, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
  XFlush(watch);
}

void StopWatchingKeyboardLayout() {
  if (watch != nullptr) XCloseDisplay(watch);
  watch = nullptr;
}

bool KeyboardLayoutChanged() {
  if (watch == nullptr) return false;
  bool changed = false;
  // Every event this connection gets is a keyboard notification (the core
  // MappingNotify reaches every client unasked).
  while (XPending(watch) > 0) {
    XEvent event;
    XNextEvent(watch, &event);
    changed = true;
  }
  // The same notifications may still be on their way to GLFW's connection;
  // a round trip there takes them in, and with them Xlib's new key tables.
  if (changed) XSync(glfwGetX11Display(), False);
  return changed;
}
