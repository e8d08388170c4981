// Counting allocated bytes into a private call tree, and folding them into
// self and total bytes per node and per zone, without a script state.
#include <cstddef>
#include <cstdint>

#include "profiler/allocation_counter.h"
#include "profiler_fixture.h"

namespace {

class AllocationCounterTest : public ProfilerTest {
 protected:
  // A new block of `bytes`.
  void allocate(uint64_t bytes) { counter.resized(0, size_t(bytes)); }

  AllocationCounter counter{manager};
};

void expectBytes(const ProfileData& data, float self, float child) {
  EXPECT_EQ(data.selfBytes.average, self);
  EXPECT_EQ(data.childBytes.average, child);
}

TEST_F(AllocationCounterTest, CountsNewBlocksAndGrowthButNotShrinkingOrFreeing) {
  struct Case {
    size_t oldSize, newSize;
    uint64_t counted;
  };
  const Case cases[] = {
      {0, 100, 100},   // a new block
      {100, 300, 200}, // grown: only the growth
      {300, 100, 0},   // shrunk
      {100, 0, 0},     // freed
      {64, 64, 0},     // same size
  };
  uint64_t total = 0;
  for (const Case& c : cases) {
    const uint64_t pendingBefore = manager.rootNode.pendingBytes;
    counter.resized(c.oldSize, c.newSize);
    total += c.counted;
    EXPECT_EQ(counter.total(), total) << c.oldSize << " -> " << c.newSize;
    EXPECT_EQ(manager.rootNode.pendingBytes - pendingBefore, c.counted) << c.oldSize << " -> " << c.newSize;
  }
}

TEST_F(AllocationCounterTest, BytesGoToTheInnermostZoneAndSumIntoTotals) {
  // root 5 { A 100 { B 40 } 7 } C 3
  allocate(5);
  manager.enterZone(a);
  allocate(100);
  manager.enterZone(b);
  allocate(40);
  manager.leaveZone();
  allocate(7);
  manager.leaveZone();
  manager.enterZone(c);
  allocate(3);
  manager.leaveZone();
  manager.update();

  expectBytes(manager.rootNode.data, 5, 150);
  expectBytes(a.cache->data, 107, 40);
  expectBytes(b.cache->data, 40, 0);
  expectBytes(c.cache->data, 3, 0);
  EXPECT_EQ(totalBytes(a.cache->data), 147.0f);
  expectBytes(a.zone.data, 107, 40);
  expectBytes(manager.rootZone.data, 5, 150);
  EXPECT_EQ(counter.total(), 155u);

  // Nothing allocated since: the next plain interval shows none anywhere.
  manager.damping = 0.0f;
  spend(a, 10);
  manager.update();
  expectBytes(a.cache->data, 0, 0);
  expectBytes(manager.rootNode.data, 0, 0);
}

TEST_F(AllocationCounterTest, RecursionCountsTheOuterZoneBytesOnce) {
  // A 10 { B 20 { A 30 } }: A's total is everything, 60, not 90.
  manager.enterZone(a);
  allocate(10);
  manager.enterZone(b);
  allocate(20);
  manager.enterZone(a);  // the same zone through its one cache, under B
  allocate(30);
  manager.leaveZone();
  manager.leaveZone();
  manager.leaveZone();
  manager.update();

  expectBytes(a.zone.data, 40, 20);
  EXPECT_EQ(totalBytes(a.zone.data), 60.0f);
  expectBytes(b.zone.data, 20, 30);
  expectBytes(manager.rootNode.data, 0, 60);
}

TEST_F(AllocationCounterTest, BytesAreDampedLikeTimes) {
  manager.damping = 0.5f;
  manager.enterZone(a);
  allocate(1000);
  manager.leaveZone();
  manager.update();  // the first update takes the plain value
  expectBytes(a.cache->data, 1000, 0);

  manager.enterZone(a);
  allocate(200);
  manager.leaveZone();
  manager.update();
  expectBytes(a.cache->data, 600, 0);  // 200 + (1000 - 200) * 0.5
  expectBytes(a.zone.data, 600, 0);
}

TEST_F(AllocationCounterTest, ClearDropsBytesPendingInTheOldTree) {
  manager.enterZone(a);
  allocate(500);
  manager.clear();
  manager.update();
  expectBytes(manager.rootNode.data, 0, 0);
  EXPECT_EQ(counter.total(), 500u);  // the running total never goes back
}

}  // namespace
