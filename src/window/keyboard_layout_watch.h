#pragma once
// Notices when the keyboard's layout changes while the window is open
// (setxkbmap, a new keyboard, a switch to another layout group), so that the
// keys GetKey polls can be looked up again. It listens on an X connection of
// its own: GLFW takes in and drops the keyboard notifications on its own.

// Starts listening on the display GLFW is connected to; does nothing without one.
void WatchKeyboardLayout();
void StopWatchingKeyboardLayout();
// Whether a change arrived since the last call. Never waits; once it answers
// true, GLFW's connection has taken in the change as well.
bool KeyboardLayoutChanged();
