#pragma once
// The text a key types with shift held, on the keyboard layout in use. GLFW
// names only the unshifted text, and on some layouts digits and much of the
// punctuation need shift (French digits, German '/' and ';').

// Remembers the layout group in use, for the calls below.
void ReadShiftedKeyLayout();
// One printable ASCII character as a string, or null (no such key, another
// kind of symbol, or no X display). The string lives until the next call.
const char* ShiftedKeyName(int glfwKey);
