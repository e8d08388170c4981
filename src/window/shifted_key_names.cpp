/*
 * Finds the character a key types with shift held. GLFW's scancode for the key is an X keycode,
 * and XKB gives its keysym at shift level 1 in the layout group that ReadShiftedKeyLayout last
 * read from GLFW's display.
 */
#include "window/shifted_key_names.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

namespace {

unsigned int layoutGroup = 0;
// name[1] stays 0, so the buffer always holds a one-character string.
char name[2] = {0, 0};

}  // namespace

void ReadShiftedKeyLayout() {
  layoutGroup = 0;
  Display* display = glfwGetX11Display();
  XkbStateRec state;
  if (display != nullptr && XkbGetState(display, XkbUseCoreKbd, &state) == Success) layoutGroup = state.group;
}

const char* ShiftedKeyName(int glfwKey) {
  Display* display = glfwGetX11Display();
  const int keycode = glfwGetKeyScancode(glfwKey);
  if (display == nullptr || keycode <= 0 || keycode > 255) return nullptr;
  // Shift level 1; in X, keysyms of printable ASCII are the characters' codes.
  const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), layoutGroup, 1);
  if (keysym < ' ' || keysym > '~') return nullptr;
  name[0] = static_cast<char>(keysym);
  return name;
}
