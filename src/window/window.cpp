#include "window/window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>

#include "window/keyboard_layout_watch.h"
#include "window/shifted_key_names.h"

namespace {

GLFWwindow* window = nullptr;
CharacterKeys characterKeys{};
// Taken at each event poll: GLFW would ask the X server for the cursor on
// every call, so a script would see it move within one frame.
MouseState mouseAtLastPoll;

void ApplyGLDefaults() {
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(1.0f);
}

// The first set-up of a context pushes both matrix stacks; later ones replace
// the matrices in place, since nothing ever pops and the stacks are shallow
// (32 deep in Mesa).
void SetUpContext(int width, int height, bool firstSetUp) {
  glfwSwapInterval(1);
  glewInit();
  ApplyGLDefaults();

  glMatrixMode(GL_PROJECTION);
  if (firstSetUp) glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);

  glMatrixMode(GL_MODELVIEW);
  if (firstSetUp) glPushMatrix();
  glLoadIdentity();
}

GLFWwindow* CreateWindow(int width, int height) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* created = glfwCreateWindow(width, height, "strobe", nullptr, nullptr);
  if (created != nullptr) glfwMakeContextCurrent(created);
  return created;
}

const char* UnshiftedKeyName(int key) { return glfwGetKeyName(key, 0); }

CharacterKeys MapCurrentLayout() {
  ReadShiftedKeyLayout();
  return MapCharactersToKeys(UnshiftedKeyName, ShiftedKeyName);
}

void TakeMouseState() {
  double x = 0.0;
  double y = 0.0;
  glfwGetCursorPos(window, &x, &y);
  mouseAtLastPoll.x = static_cast<int>(std::floor(x));
  mouseAtLastPoll.y = static_cast<int>(std::floor(y));
  mouseAtLastPoll.left = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
  mouseAtLastPoll.right = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
}

// The GLFW key that types `character` on a US keyboard, with or without
// shift; 0 for none. GLFW numbers keys by their unshifted US character.
int USKeyTyping(int character) {
  static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  static const char kUnshifted[] = "`1234567890-=[]\\;',./";
  for (int i = 0; kShifted[i] != '\0'; ++i)
    if (character == kShifted[i]) return kUnshifted[i];
  const bool unshifted = character == GLFW_KEY_SPACE || character == GLFW_KEY_APOSTROPHE ||
                         (character >= GLFW_KEY_COMMA && character <= GLFW_KEY_9) || character == GLFW_KEY_SEMICOLON ||
                         character == GLFW_KEY_EQUAL || (character >= GLFW_KEY_A && character <= GLFW_KEY_Z) ||
                         (character >= GLFW_KEY_LEFT_BRACKET && character <= GLFW_KEY_RIGHT_BRACKET) ||
                         character == GLFW_KEY_GRAVE_ACCENT;
  return unshifted ? character : 0;
}

}  // namespace

void InitWindowing() { glfwInit(); }

void TerminateWindowing() {
  StopWatchingKeyboardLayout();
  glfwTerminate();
  window = nullptr;
  mouseAtLastPoll = MouseState{};
}

bool FitWindowSize(int& width, int& height) {
  if (width < 0 || height < 0 || width > kMaxWindowSize || height > kMaxWindowSize) return false;
  if (width == 0 && height == 0) {
    width = 640;
    height = 480;
  } else if (width == 0) {
    width = height * 4 / 3;
  } else if (height == 0) {
    height = width * 3 / 4;
  }
  return width > 0 && height > 0 && width <= kMaxWindowSize && height <= kMaxWindowSize;
}

bool OpenWindow(int width, int height) {
  const bool fits = FitWindowSize(width, height);
  const bool alreadyOpen = window != nullptr;
  if (!alreadyOpen && fits) window = CreateWindow(width, height);
  const bool created = !alreadyOpen && window != nullptr;
  if (!created) std::printf("Error, could not create window.");
  // Without a context the GL steps would change nothing; a refused size would
  // mirror or flatten the projection of the window that is open.
  if (window == nullptr || !fits) return false;
  SetUpContext(width, height, created);
  if (created) {
    WatchKeyboardLayout();
    characterKeys = MapCurrentLayout();
    TakeMouseState();
  }
  return created;
}

bool IsWindowOpen() { return window != nullptr && !glfwWindowShouldClose(window); }

bool HasWindow() { return window != nullptr; }

void SwapBuffersAndPollEvents() {
  glfwSwapBuffers(window);
  glfwPollEvents();
  if (KeyboardLayoutChanged()) characterKeys = MapCurrentLayout();
  TakeMouseState();
}

int KeyCodeForName(const char* name, unsigned long length) {
  if (length == 0) return 0;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (first >= 'a' && first <= 'z') return first - 'a' + 'A';
  if (first < ' ' || first > '~') return 0;
  return first;
}

CharacterKeys MapCharactersToKeys(KeyNamer unshiftedName, KeyNamer shiftedName) {
  CharacterKeys keys{};
  const auto take = [&keys](KeyNamer nameOf, int firstKey, int lastKey) {
    for (int key = firstKey; key <= lastKey; ++key) {
      const char* name = nameOf(key);
      // One printable ASCII character; other names (umlauts, accents) are no
      // character GetKey can ask for.
      if (name == nullptr || name[0] < ' ' || name[0] > '~' || name[1] != '\0') continue;
      int character = name[0];
      if (character >= 'a' && character <= 'z') character += 'A' - 'a';
      if (keys[character] == 0) keys[character] = key;
    }
  };
  take(unshiftedName, GLFW_KEY_SPACE, GLFW_KEY_KP_0 - 1);
  take(shiftedName, GLFW_KEY_SPACE, GLFW_KEY_KP_0 - 1);
  take(unshiftedName, GLFW_KEY_KP_0, GLFW_KEY_LAST);
  for (int character = ' '; character <= '~'; ++character)
    if (keys[character] == 0) keys[character] = USKeyTyping(character);
  return keys;
}

bool IsKeyDown(int keyCode) {
  if (window == nullptr || keyCode <= 0 || keyCode >= static_cast<int>(characterKeys.size())) return false;
  const int key = characterKeys[keyCode];
  return key != 0 && glfwGetKey(window, key) == GLFW_PRESS;
}

MouseState PollMouse() { return mouseAtLastPoll; }
