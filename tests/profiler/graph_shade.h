#pragma once
// What a pixel of the overlay's frame graph shows, drawn over black: the
// backdrop stays black, bars and reference lines are opaque.
#include <cstdlib>

enum class Shade { Black, Line, Green, Amber, Red, Other };

inline Shade ShadeOfRgb(int r, int g, int b) {
  if (r < 10 && g < 10 && b < 10) return Shade::Black;
  if (std::abs(r - 217) < 6 && std::abs(g - 217) < 6 && std::abs(b - 217) < 6) return Shade::Line;
  if (r < 100 && g > 180 && b < 100) return Shade::Green;
  if (r > 220 && g > 170 && g < 210 && b < 80) return Shade::Amber;
  if (r > 220 && g < 90 && b < 80) return Shade::Red;
  return Shade::Other;
}
