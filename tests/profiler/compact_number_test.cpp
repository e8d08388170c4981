// Number fields of the reports keep their width: a figure too wide for its
// field is written in thousands, millions... instead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "profiler/compact_number.h"
#include "report_rows.h"

namespace {

std::string Compact(int width, int decimals, double value) {
  std::string field(size_t(width), '?');
  writeCompactNumber(field.data(), width, decimals, value);
  return field;
}

TEST(CompactNumber, FitsItsFieldWhateverTheValue) {
  struct Case {
    int width;
    int decimals;
    double value;
    const char* expected;
  } cases[] = {
      // Plain while the value fits, as "%*.*f" writes it.
      {6, 1, 0.5, "   0.5"},
      {6, 1, 9999.94, "9999.9"},
      {6, 0, 999999.0, "999999"},
      {4, 0, 105.0, " 105"},
      {4, 0, INFINITY, " inf"},
      {6, 1, -INFINITY, "  -inf"},
      // Three significant digits and a suffix once it does not.
      {6, 1, 32800.0, " 32.8k"},
      {6, 1, 99999.9, "  100k"},
      {6, 1, 999999.0, " 1.00M"},
      {6, 1, 8310000.0, " 8.31M"},
      {6, 1, 1e12, " 1.00T"},
      {6, 0, 1234567.0, " 1.23M"},
      {6, 1, -32800.0, "-32.8k"},
      // A narrow field takes fewer decimals.
      {4, 0, 16000.0, " 16k"},
      {4, 0, 1600000.0, "1.6M"},
      {4, 0, 123456.0, "123k"},
      {4, 0, 999999.0, "1.0M"},
      {4, 0, 3.4e38, "****"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(Compact(test.width, test.decimals, test.value), test.expected)
        << test.value << " in " << test.width;
}

TEST(CompactNumber, WritesNoTerminator) {
  char field[8] = "xxxxxxx";
  writeCompactNumber(field, 6, 1, 32800.0);
  EXPECT_EQ(std::string(field, 7), " 32.8kx");
}

// The tests' report reader takes compact calls back at their value.
TEST(CompactNumber, ReportReaderReadsItBack) {
  for (const double calls : {0.5, 9999.9, 32800.0, 8310000.0, 1e12})
    EXPECT_NEAR(ReadCalls(Compact(6, 1, calls)), calls, calls * 0.005) << calls;
}

}  // namespace
