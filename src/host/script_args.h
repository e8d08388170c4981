#pragma once
// Reading a binding's arguments with the host's conversions.
//
// Arguments are read by position only and never raise a script error: a nil or
// non-numeric number reads as 0, a numeric string is converted, only nil and
// false read as false, and a string argument also takes a number as its text.
// A missing argument reads like nil. A value that is neither a string nor a
// number reads as the empty string.
//
// Every box and line passes through here, so the readers are inline and ask
// the runtime nothing but the conversion: a C function may read any position
// up to LUA_MINSTACK, and positions above the passed arguments read as none
// (nil), which converts to 0, false or no text by itself. The arguments stay
// on the stack: Lua takes a C function's results from the top, so nothing
// below them needs removing. How many arguments each binding reads is its
// row's arity in the registry.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

extern "C" {
#include <lua.h>
}

// Saturating conversions shared by the bindings and their cores.
inline int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

class ScriptArgs {
 public:
  explicit ScriptArgs(lua_State* L) : L_(L) {}
  ~ScriptArgs() {
    if (readPositions != nullptr) *readPositions |= read_;
  }
  ScriptArgs(const ScriptArgs&) = delete;
  ScriptArgs& operator=(const ScriptArgs&) = delete;

  // Tests point this at a mask to learn which positions a binding reads (bit
  // n for position n). Null otherwise: the positions are constants, so the
  // mask folds away and a binding pays one test of this pointer.
  static inline uint32_t* readPositions = nullptr;

  double number(int position) const { return lua_tonumber(L_, checked(position)); }
  // Truncated toward zero; NaN reads as 0 and values out of range saturate.
  int64_t integer(int position) const { return TruncateToInt64(number(position)); }
  int32_t int32(int position) const { return TruncateToInt32(number(position)); }
  bool boolean(int position) const { return lua_toboolean(L_, checked(position)) != 0; }
  // Valid while the binding runs (the argument stays on the stack); never null.
  std::string_view string(int position) const { return StringAt(L_, checked(position)); }
  const char* cstring(int position) const { return string(position).data(); }

 private:
  int checked(int position) const {
    assert(position >= 1 && position <= LUA_MINSTACK);
    read_ |= 1u << position;
    return position;
  }
  static std::string_view StringAt(lua_State* L, int position);
  lua_State* L_;
  mutable uint32_t read_ = 0;
};
