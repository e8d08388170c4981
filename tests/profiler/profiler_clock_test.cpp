// The profiler's clock on a fake tick source: paused spans and per-event
// residuals are left out, it steps back where a residual outruns time, and the
// zones read it. The residual estimate from calibration runs, and one real
// calibration.
#include "profiler/profiler_clock.h"

#include "profiler/hook_calibration.h"
#include "profiler_fixture.h"

namespace {

using ProfilerClockTest = ProfilerTest;

TEST_F(ProfilerClockTest, StartsAsTheTickSourceAndFollowsIt) {
  FakeClock::now = 0;
  ProfilerClock clock;
  EXPECT_EQ(clock.now(), 0u);
  advance(250);
  EXPECT_EQ(clock.now(), 250u);
  EXPECT_EQ(clock.excludedTicks(), 0u);
}

TEST_F(ProfilerClockTest, StandsStillWhilePausedAndLeavesThePauseOut) {
  ProfilerClock clock;
  advance(100);
  const uint64_t before = clock.now();
  clock.pause();
  advance(40);
  EXPECT_EQ(clock.now(), before);
  clock.pause();  // nested: only the outer pair counts
  advance(20);
  clock.resume();
  EXPECT_EQ(clock.now(), before);
  advance(30);
  clock.resume();
  EXPECT_EQ(clock.excludedTicks(), 90u);
  advance(7);
  EXPECT_EQ(clock.now(), before + 7);
}

TEST_F(ProfilerClockTest, TakesTheResidualOutAtEveryResume) {
  ProfilerClock clock;
  clock.setEventResidual(5);
  const uint64_t before = clock.now();
  for (int event = 0; event < 3; ++event) {
    advance(10);  // before the event, charged
    clock.pause();
    advance(50);  // the hook itself
    clock.resume();
  }
  advance(10);
  // 40 ticks outside the hook, less 3 residuals.
  EXPECT_EQ(clock.now(), before + 40 - 15);
  EXPECT_EQ(clock.excludedTicks(), 3u * (50 + 5));
}

TEST_F(ProfilerClockTest, StepsBackByWhatAResidualOutrunsTimeAndZonesSumThroughIt) {
  // Events closer together than the residual: the clock steps back by the
  // difference, and a zone that holds only those steps counts no time ...
  manager.damping = 0;
  manager.clock.setEventResidual(30);
  advance(100);
  manager.enterZone(a);
  const uint64_t before = manager.clock.now();
  for (int event = 0; event < 4; ++event) {
    manager.clock.pause();
    advance(2);
    manager.clock.resume();
    advance(10);
  }
  EXPECT_EQ(manager.clock.now(), before + 4 * 10 - 4 * 30);
  manager.leaveZone();
  // ... while one whose own time outweighs the steps keeps exactly the rest:
  // nothing of a step back is lost.
  manager.enterZone(b);
  manager.clock.pause();
  advance(2);
  manager.clock.resume();
  advance(50);
  manager.leaveZone();
  manager.update();
  EXPECT_EQ(a.zone.data.selfTime.average, 0.0f);
  EXPECT_EQ(b.zone.data.selfTime.average, 50.0f - 30);
}

// The zones read the manager's clock: a pause inside a zone is not its time,
// and the residual of each event comes out of whichever zone runs next.
TEST_F(ProfilerClockTest, ZonesLeaveOutWhatTheHookPausesFor) {
  manager.damping = 0;
  manager.clock.setEventResidual(3);
  manager.enterZone(a);
  advance(10);
  manager.clock.pause();
  manager.enterZone(b);  // as the hook does, at the pause
  advance(500);
  manager.clock.resume();
  advance(20);
  manager.clock.pause();
  manager.leaveZone();
  advance(500);
  manager.clock.resume();
  advance(30);
  manager.leaveZone();
  manager.update();
  EXPECT_EQ(b.zone.data.selfTime.average, 20.0f - 3);
  EXPECT_EQ(a.zone.data.selfTime.average, 10.0f + 30 - 3);
  EXPECT_EQ(a.zone.data.childTime.average, 17.0f);
}

CalibrationRun Measured(uint64_t without, uint64_t with, uint64_t inside, uint64_t events) {
  return {without, with, inside, events};
}

TEST(HookCalibration, RunResidualIsTheHookedLoopLessTheHookAndThePlainLoop) {
  struct Case {
    CalibrationRun run;
    int64_t perEvent;
  };
  const Case cases[] = {
      {Measured(1000, 5000, 3000, 100), 10},
      {Measured(1000, 5000, 3990, 100), 0},   // 10 ticks over 100 events
      {Measured(1000, 3000, 3000, 100), -10},  // the hooked run was luckier
      {Measured(1000, 5000, 3000, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(runResidual(c.run), c.perEvent);
}

TEST(HookCalibration, EstimateIsTheMedianOfTheLatestRunsAndNeverNegative) {
  ResidualEstimate estimate;
  EXPECT_EQ(estimate.perEvent(), 0u);
  estimate.add(Measured(1000, 3000, 3000, 100));  // -10
  EXPECT_EQ(estimate.perEvent(), 0u);
  // Mostly 20 per event, one interrupted run far above.
  for (int i = 0; i < 6; ++i) estimate.add(Measured(1000, 6000, 3000, 100));
  estimate.add(Measured(1000, 90000, 3000, 100));
  EXPECT_EQ(estimate.perEvent(), 20u);
  // A full window of newer runs replaces the old ones.
  for (size_t i = 0; i < ResidualEstimate::kWindow; ++i) estimate.add(Measured(1000, 4500, 3000, 100));
  EXPECT_EQ(estimate.perEvent(), 5u);
  EXPECT_EQ(estimate.size(), ResidualEstimate::kWindow);
}

// On the machine's own clock, in a private script state: a residual of some
// nanoseconds per event, measured with the clock paused.
TEST(HookCalibration, MeasuresAPlausibleResidualWithTheClockPaused) {
  ProfilerClock clock;
  const uint64_t before = clock.now();
  calibrateHookResidual(clock);
  const uint64_t after = clock.now();
  const double nanoseconds = double(clock.eventResidual()) * 1e9 / double(tickRate());
  EXPECT_GT(nanoseconds, 1.0);
  EXPECT_LT(nanoseconds, 2000.0);
  EXPECT_GT(clock.excludedTicks(), 0u);
  EXPECT_LT(after - before, clock.excludedTicks() / 10) << "the measuring is left out";
}

}  // namespace
