// The hook's zone stack on a private manager with a fake clock: returns leave
// by thread and level, so frames that ended without a return event (errors,
// coroutine switches, tail calls) take their zones with them.
#include "profiler/hook_zone_stack.h"

#include "profiler_fixture.h"

namespace {

// Two script threads: the main one and a coroutine.
const int mainThreadObject = 0, coroutineObject = 0;
const void* const mainThread = &mainThreadObject;
const void* const coroutine = &coroutineObject;

class HookZoneStackTest : public ProfilerTest {
 protected:
  ProfileZone* currentZone() const { return manager.currentNode->zone; }
  bool atRoot() const { return manager.currentNode == &manager.rootNode; }

  HookZoneStack stack{manager};
};

TEST_F(HookZoneStackTest, ReturnsLeaveTheirOwnZones) {
  stack.entered(mainThread, 1, a);
  stack.entered(mainThread, 2, b);
  stack.returned(mainThread, 2);
  EXPECT_EQ(currentZone(), &a.zone);
  stack.entered(mainThread, 2, c);
  stack.returned(mainThread, 2);
  stack.returned(mainThread, 1);
  EXPECT_TRUE(atRoot());
  EXPECT_EQ(stack.size(), 0u);
  EXPECT_EQ(manager.nodeCount, 4u) << "root, A, B and C under A";
}

TEST_F(HookZoneStackTest, AReturnLeavesTheZonesAnErrorLeftAboveIt) {
  stack.entered(mainThread, 1, a);
  stack.entered(mainThread, 2, b);
  stack.entered(mainThread, 3, c);
  advance(10);
  // B and C were unwound by an error that A's callee caught.
  stack.returned(mainThread, 1);
  EXPECT_TRUE(atRoot());
  EXPECT_EQ(stack.size(), 0u);
  manager.update();
  EXPECT_EQ(c.zone.data.selfTime.current, 10u) << "the innermost zone is charged until the return";
  EXPECT_EQ(b.zone.data.selfTime.current, 0u);
}

TEST_F(HookZoneStackTest, TailCalledFunctionLeavesWithTheFrameItReplaced) {
  stack.entered(mainThread, 1, a);  // T
  stack.entered(mainThread, 2, b);  // return leaf(): reported one level deeper than it runs
  stack.entered(mainThread, 2, c);  // leaf calls a named function
  stack.returned(mainThread, 2);
  EXPECT_EQ(currentZone(), &b.zone) << "the callee's return leaves only the callee";
  stack.passedOver(mainThread, 2);  // leaf calls a function without a name
  stack.returned(mainThread, 2);
  EXPECT_EQ(currentZone(), &b.zone) << "its return is not taken for leaf's";
  stack.returned(mainThread, 1);  // leaf's return, at T's level
  EXPECT_TRUE(atRoot());
  EXPECT_EQ(stack.size(), 0u);
}

TEST_F(HookZoneStackTest, CallsWithoutZonesLeaveNoRecordWhereTheyCannotBeMistaken) {
  stack.entered(mainThread, 1, a);
  stack.passedOver(mainThread, 2);
  stack.passedOver(coroutine, 1);
  EXPECT_EQ(stack.size(), 1u);
  stack.returned(mainThread, 2);
  stack.returned(coroutine, 1);
  EXPECT_EQ(currentZone(), &a.zone);
}

TEST_F(HookZoneStackTest, AResumeLeavesTheCoroutineZonesAboveIt) {
  stack.entered(mainThread, 1, a);  // resume
  stack.entered(coroutine, 1, b);   // the coroutine's function
  stack.entered(coroutine, 2, c);   // yield: the coroutine is suspended in it
  stack.returned(mainThread, 1);
  EXPECT_TRUE(atRoot());
  // Resumed later: yield and the function return without zones.
  stack.entered(mainThread, 1, a);
  stack.returned(coroutine, 2);
  stack.returned(coroutine, 1);
  EXPECT_EQ(currentZone(), &a.zone);
  stack.entered(coroutine, 2, d);
  // A coroutine's return leaves its own zones only.
  stack.returned(coroutine, 2);
  EXPECT_EQ(currentZone(), &a.zone);
}

TEST_F(HookZoneStackTest, ReturnsWithoutAZoneAtOrBelowTheirLevelLeaveNothing) {
  stack.entered(mainThread, 1, a);
  stack.entered(mainThread, 2, b);
  stack.returned(mainThread, 3);
  stack.returned(coroutine, 1);
  EXPECT_EQ(currentZone(), &b.zone);
  EXPECT_EQ(stack.size(), 2u);
}

TEST_F(HookZoneStackTest, LeaveFromAMarkGoesBackToTheZoneEnteredBeforeIt) {
  manager.enterZone(d);  // the host's own zone
  const size_t mark = stack.size();
  stack.entered(mainThread, 1, a);
  stack.entered(mainThread, 2, b);
  stack.leaveFrom(mark);
  EXPECT_EQ(currentZone(), &d.zone);
  EXPECT_EQ(stack.size(), 0u);
  stack.leaveFrom(mark + 5);
  EXPECT_EQ(currentZone(), &d.zone) << "a mark beyond the stack leaves nothing";
}

}  // namespace
