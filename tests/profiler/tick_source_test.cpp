#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "profiler/tick_source.h"

namespace {

uint64_t monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// Seconds since this process started, to the kernel's 10 ms clock tick.
double processSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Field 22, start time in clock ticks after boot; fields after the command's ")".
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - std::stod(field) / double(sysconf(_SC_CLK_TCK));
}

// Runs first in this executable, before anything here read the clock: the
// source was selected while the process started and counts from there, not
// from the machine's start.
TEST(TickSource, SelectedAtProcessStartAndCountingFromThere) {
  EXPECT_EQ(tickSource.read, systemTickSource().read);
  EXPECT_EQ(tickSource.rate, systemTickSource().rate);
  const double counted = double(readTicks()) / double(tickRate());
  const double lived = processSeconds();
  EXPECT_GT(counted, 0.0);
  EXPECT_LT(counted, lived + 0.05) << "the process has run " << lived << " s";
}

TEST(TickSource, ReadingsNeverGoBack) {
  uint64_t previous = readTicks();
  for (int i = 0; i < 100000; ++i) {
    const uint64_t now = readTicks();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

// The rate must turn ticks into the same seconds as CLOCK_MONOTONIC.
TEST(TickSource, RateMatchesTheMonotonicClock) {
  const uint64_t rate = tickRate();
  ASSERT_GT(rate, 0u);
  const uint64_t startTicks = readTicks();
  const uint64_t startNanoseconds = monotonicNanoseconds();
  timespec pause{0, 50000000};
  nanosleep(&pause, nullptr);
  const uint64_t endNanoseconds = monotonicNanoseconds();
  const uint64_t endTicks = readTicks();
  const double tickSeconds = double(endTicks - startTicks) / double(rate);
  const double clockSeconds = double(endNanoseconds - startNanoseconds) * 1e-9;
  // The tick span brackets the clock span; a few microseconds of slack cover that.
  EXPECT_NEAR(tickSeconds, clockSeconds, clockSeconds * 0.005 + 20e-6);
}

uint64_t readZero() { return 0; }
uint64_t rateFive() { return 5; }
uint64_t rateSeven() { return 7; }
uint64_t rateZero() { return 0; }

TEST(TickSource, KeptRateIsForgottenWithTheSource) {
  const TickSource system = tickSource;
  useTickSource({readZero, rateFive});
  EXPECT_EQ(tickRate(), 5u);
  tickSource.rate = rateSeven;  // kept: not read again
  EXPECT_EQ(tickRate(), 5u);
  useTickSource({readZero, rateZero});
  EXPECT_EQ(tickRate(), 0u);
  tickSource.rate = rateSeven;  // a kept 0 is read again
  EXPECT_EQ(tickRate(), 7u);
  useTickSource(system);
}

}  // namespace
