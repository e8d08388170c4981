/*
 * Converts between debug.sethook's mask text and the shared hook's mask bits, and maps runtime
 * event numbers to the names a script hook function receives.
 */
#include "profiler/shared_hook.h"

#include <cstring>

int scriptMaskFromText(const char* text, int count) {
  int mask = 0;
  if (std::strchr(text, 'c') != nullptr) mask |= kHookCallBit;
  if (std::strchr(text, 'r') != nullptr) mask |= kHookReturnBit;
  if (std::strchr(text, 'l') != nullptr) mask |= kHookLineBit;
  if (count > 0) mask |= kHookCountBit;
  return mask;
}

std::string textOfScriptMask(int mask) {
  std::string text;
  if ((mask & kHookCallBit) != 0) text += 'c';
  if ((mask & kHookReturnBit) != 0) text += 'r';
  if ((mask & kHookLineBit) != 0) text += 'l';
  return text;
}

const char* nameOfHookEvent(int event) {
  static const char* const kNames[] = {"call", "return", "line", "count", "tail return"};
  // An event outside call through tail return, negative ones included, would index past the five
  // names, so it gets null.
  if (event < kHookCallEvent || event > kHookTailReturnEvent) return nullptr;
  return kNames[event];
}
