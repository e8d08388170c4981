/*
 * Formats a number into a fixed-width, unterminated field: first plainly, then scaled by powers of
 * 1000 with a suffix, and as a last resort as asterisks.
 */
#include "profiler/compact_number.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Digits before the decimal point, without the sign.
int integerDigits(const char* text, int length) {
  const char* point = static_cast<const char*>(std::memchr(text, '.', size_t(length)));
  const int digits = point != nullptr ? int(point - text) : length;
  return text[0] == '-' ? digits - 1 : digits;
}

void writeRightAligned(char* out, int width, const char* text, int length) {
  // Callers pass a length of at most width, so the padding count is never negative.
  std::memset(out, ' ', size_t(width - length));
  std::memcpy(out + width - length, text, size_t(length));
}

}  // namespace

void writeCompactNumber(char* out, int width, int decimals, double value) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // A negative length is a formatting error, and an over-wide one falls through to scaling.
  if (length > 0 && length <= width) {
    writeRightAligned(out, width, text, length);
    return;
  }
  constexpr int significantDigits = 3;
  double scaled = value;
  for (const char suffix : {'k', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y'}) {
    scaled /= 1000.0;
    // Rounding can carry into a fourth digit (999.96k): then fewer decimals,
    // and at none the next suffix.
    for (int scaledDecimals = significantDigits - 1; scaledDecimals >= 0; --scaledDecimals) {
      length = std::snprintf(text, sizeof text, "%.*f%c", scaledDecimals, scaled, suffix);
      if (length <= 0 || length > width) continue;
      // Example at width 5: 999960 gives "999960", too wide; at k, "1000k" has four integer
      // digits, so the loop moves on to M and writes "1.00M".
      if (integerDigits(text, length - 1) + scaledDecimals > significantDigits) continue;
      writeRightAligned(out, width, text, length);
      return;
    }
  }
  std::memset(out, '*', size_t(width));
}
