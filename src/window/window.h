#pragma once
// The one window, its GL context, the GL defaults, the pixel projection, and
// key and mouse polling, on GLFW 3.

#include <array>

void InitWindowing();
void TerminateWindowing();

// Opens the window with a width x height client area (a side of 0 taken as
// described at FitWindowSize), makes its context current, loads the GL
// extensions and sets the GL defaults, the y-down pixel projection and an
// identity modelview. When the window cannot be made, or one is already open,
// prints "Error, could not create window." (no line end); a window already
// open then still gets the swap interval, the GL defaults, the projection for
// the new size and an identity modelview, unless the new size is refused.
// Only the window's first set-up pushes the matrix stacks.
bool OpenWindow(int width, int height);

// Larger sides are refused: X11 carries window sizes in 16 bits and Mesa's
// software path faults on buffers that large, taking the process with it.
constexpr int kMaxWindowSize = 16384;

// The size a request opens: both sides 0 give 640 x 480, one side 0 takes 4:3
// from the other (0 x 300 gives 400 x 300). False for sizes that are refused:
// a side below 0, or above kMaxWindowSize after the above.
bool FitWindowSize(int& width, int& height);

// A window exists and has no close request.
bool IsWindowOpen();
// A window (and so a GL context) exists.
bool HasWindow();

// Shows the frame and takes in window events (keys, mouse, close request).
void SwapBuffersAndPollEvents();

// Character code from the first byte of a key name: a-z count as A-Z. Returns
// 0 (no key) for an empty name and for bytes outside printable ASCII.
int KeyCodeForName(const char* name, unsigned long length);
// Whether the key that types the character `keyCode` (from KeyCodeForName) on
// the keyboard layout in use is down. The keys are looked up when the window
// opens and again whenever the layout changes.
bool IsKeyDown(int keyCode);

// For each printable ASCII character (letters by their upper case), the GLFW
// key that types it; 0 where there is none. GLFW numbers keys by where they sit
// on a US keyboard, so the table comes from the text the layout gives each key
// (the name functions: one printable character, or null). In this order, the
// first key found wins: a main-block key that types the character unshifted,
// one that types it shifted (French digits, German '/'), a keypad key, and
// last the US key that types it, shifted or not (Latin letters on a Russian
// layout keep their places, '{' is the US '[' key and '!' the 1 key).
using KeyNamer = const char* (*)(int key);
using CharacterKeys = std::array<int, 128>;
CharacterKeys MapCharactersToKeys(KeyNamer unshiftedName, KeyNamer shiftedName);

struct MouseState {
  int x = 0;
  int y = 0;
  bool left = false;
  bool right = false;
};
// The mouse as of the last event poll (the last swap, or the window's opening).
MouseState PollMouse();
