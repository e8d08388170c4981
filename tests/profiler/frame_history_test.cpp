// The frame history behind the overlay's frame graph: durations from one
// start to the next, a ring of the last 120 completed frames, the worst frame
// among those that started within a second of the running frame, and the
// heaviest zone of a frame as an update folded it.
#include "profiler/frame_history.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "profiler_fixture.h"

namespace {

struct Case {
  const char* what;
  std::vector<double> durations;        // completed frames, oldest first; one more is begun and left running
  std::map<size_t, std::vector<const char*>> zones;  // names noted while frame i ran, in order
  size_t held;
  double oldest;  // duration of the oldest frame held (unused when none is held)
  double worst;   // 0 for none
  const char* worstZone;
};

std::vector<double> Repeated(size_t count, double seconds, std::vector<double> tail = {}) {
  std::vector<double> durations(count, seconds);
  durations.insert(durations.end(), tail.begin(), tail.end());
  return durations;
}

TEST(FrameHistory, DurationsRingAndWorstOfTheLastSecond) {
  const Case cases[] = {
      {"nothing completed yet", {}, {}, 0, 0, 0, nullptr},
      {"three frames, the longest the worst", {0.015625, 0.03125, 0.0078125}, {}, 3, 0.015625, 0.03125, nullptr},
      // Binary fractions, so that the starts add up exactly.
      {"a frame that started exactly a second before counts", {0.5, 0.25, 0.25}, {}, 3, 0.5, 0.5, nullptr},
      {"one that started earlier does not; of two equal, the later", {0.5, 0.25, 0.25, 0.125}, {{1, {"A"}}, {2, {"B"}}},
       4, 0.5, 0.25, "B"},
      {"a long frame long ago is passed over", Repeated(1, 2.0, Repeated(30, 0.015625)), {}, 31, 2.0, 0.015625,
       nullptr},
      {"the ring keeps the newest 120", Repeated(5, 0.0078125, Repeated(1, 0.25, Repeated(124, 0.001953125))), {},
       120, 0.001953125, 0.001953125, nullptr},
      {"wrapped: the oldest held is the 11th", Repeated(10, 0.25, Repeated(1, 0.125, Repeated(119, 0.001953125))),
       {}, 120, 0.125, 0.125, nullptr},
      {"the zone noted in a frame stays with it", {0.015625, 0.0625, 0.015625},
       {{1, {"@res/main.lua(12):slowStep"}}, {2, {"SwapBuffers"}}}, 3, 0.015625, 0.0625, "@res/main.lua(12):slowStep"},
      {"and does not pass to the next frame", {0.015625, 0.0625, 0.015625}, {{0, {"SwapBuffers"}}}, 3, 0.015625, 0.0625,
       nullptr},
      {"the last name noted in a frame wins", {0.0625}, {{0, {"First", "Second"}}}, 1, 0.0625, 0.0625, "Second"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    FrameHistory history;
    double now = 10.0;
    std::vector<double> starts;
    for (size_t i = 0; i < test.durations.size(); ++i) {
      history.beginFrame(now);
      starts.push_back(now);
      if (auto names = test.zones.find(i); names != test.zones.end())
        for (const char* name : names->second) history.noteHeaviestZone(name);
      now += test.durations[i];
    }
    history.beginFrame(now);
    EXPECT_EQ(history.framesBegun(), test.durations.size() + 1);

    ASSERT_EQ(history.size(), test.held);
    for (size_t age = 0; age < test.held; ++age) {
      const size_t index = test.durations.size() - 1 - age;
      EXPECT_EQ(history.completed(age).duration, test.durations[index]) << "age " << age;
      EXPECT_EQ(history.completed(age).start, starts[index]) << "age " << age;
    }
    if (test.held > 0) {
      EXPECT_EQ(history.completed(test.held - 1).duration, test.oldest);
    }

    const FrameRecord* worst = history.worstFrame();
    if (test.worst == 0) {
      EXPECT_EQ(worst, nullptr);
      continue;
    }
    ASSERT_NE(worst, nullptr);
    EXPECT_EQ(worst->duration, test.worst);
    EXPECT_STREQ(worst->heaviestZone, test.worstZone);
  }
}

// The heaviest zone is the one with the most self time in the last update's
// interval alone, summed over its nodes, not the one with the largest average;
// time outside every zone never names one.
class HeaviestZoneTest : public ProfilerTest {};

TEST_F(HeaviestZoneTest, MostSelfTimeOfTheLastInterval) {
  EXPECT_EQ(heaviestZone(manager), nullptr) << "no zone yet";
  // Interval 1: A is heaviest by far (and its average stays high after it).
  spend(a, 9000);
  spend(b, 100);
  manager.update();
  EXPECT_STREQ(heaviestZone(manager), "A");
  // Interval 2: B's two nodes (under the root and under C) together outweigh
  // C's own time and A's, though each node alone is lighter than C.
  advance(50000);  // outside every zone
  spend(a, 300);
  spend(b, 400);
  manager.enterZone(c);
  advance(500);
  spend(b, 400);
  manager.leaveZone();
  manager.update();
  EXPECT_STREQ(heaviestZone(manager), "B");
  // Interval 3: only time outside every zone.
  advance(1000);
  manager.update();
  EXPECT_EQ(heaviestZone(manager), nullptr);
}

}  // namespace
