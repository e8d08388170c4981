#pragma once
// Fixed-width number fields for the profiler's reports: a figure too wide for
// its field is written in thousands, millions... instead of pushing the
// columns after it to the right.

// Writes `value` right-aligned in exactly `width` characters, with `decimals`
// decimals when that fits. Otherwise the value is divided by powers of 1000 and
// written with a suffix (k, M, G, T, P, E, Z, Y), at most three significant
// digits and as many decimals as the field takes: 32800 in six characters is
// " 32.8k", 8310000 is " 8.31M". A value beyond even that fills the field with
// '*'. Stores no terminator.
void writeCompactNumber(char* out, int width, int decimals, double value);
