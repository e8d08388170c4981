#include "window/window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>

namespace {

GLFWwindow* window = nullptr;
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

void SetUpContext(int width, int height) {
  glfwSwapInterval(1);
  glewInit();
  ApplyGLDefaults();

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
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

void TakeMouseState() {
  double x = 0.0;
  double y = 0.0;
  glfwGetCursorPos(window, &x, &y);
  mouseAtLastPoll.x = static_cast<int>(std::floor(x));
  mouseAtLastPoll.y = static_cast<int>(std::floor(y));
  mouseAtLastPoll.left = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
  mouseAtLastPoll.right = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
}

}  // namespace

void InitWindowing() { glfwInit(); }

void TerminateWindowing() {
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
  // Without a context the GL steps would change nothing.
  if (window == nullptr) return false;
  SetUpContext(width, height);
  if (created) TakeMouseState();
  return created;
}

bool IsWindowOpen() { return window != nullptr && !glfwWindowShouldClose(window); }

bool HasWindow() { return window != nullptr; }

void SwapBuffersAndPollEvents() {
  glfwSwapBuffers(window);
  glfwPollEvents();
  TakeMouseState();
}

int KeyCodeForName(const char* name, unsigned long length) {
  if (length == 0) return 0;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (first >= 'a' && first <= 'z') return first - 'a' + 'A';
  // GLFW numbers printable keys by their upper-case character, from the space
  // bar (32) upwards; one byte cannot name the special keys above 255.
  if (first < GLFW_KEY_SPACE || first > 127) return 0;
  return first;
}

bool IsKeyDown(int keyCode) {
  if (window == nullptr || keyCode == 0) return false;
  return glfwGetKey(window, keyCode) == GLFW_PRESS;
}

MouseState PollMouse() { return mouseAtLastPoll; }
