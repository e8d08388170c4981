// The per-prototype records of the script hook, without a script runtime.
#include <gtest/gtest.h>

#include "profiler/call_site_cache.h"

namespace {

TEST(CallSiteCache, RecordsGrowToTheSitesSeenAndStartUnknown) {
  CallSiteCache cache;
  alignas(8) static char prototype[8];
  PrototypeRecord& record = cache.recordFor(prototype);
  EXPECT_EQ(record.site(40), SiteDecision::Unknown);
  record.site(40) = SiteDecision::Named;
  record.site(3) = SiteDecision::Unnamed;
  EXPECT_EQ(cache.recordFor(prototype).site(40), SiteDecision::Named);
  EXPECT_EQ(cache.recordFor(prototype).site(3), SiteDecision::Unnamed);
  EXPECT_EQ(cache.recordFor(prototype).site(2), SiteDecision::Unknown);
}

TEST(CallSiteCache, ForgettingAnAddressDropsOnlyItsRecord) {
  CallSiteCache cache;
  // 256 * 8 bytes apart: the same slot of the recent-record cache.
  alignas(8) static char block[2 * 256 * 8 + 8];
  const void* first = block;
  const void* sameSlot = block + 256 * 8;
  cache.recordFor(first).site(1) = SiteDecision::Named;
  cache.recordFor(sameSlot).site(1) = SiteDecision::Unnamed;
  cache.recordFor(first);  // first is the recent one again

  cache.forget(block + 8);  // a block that was no prototype
  EXPECT_EQ(cache.size(), 2u);
  cache.forget(first);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.recordFor(first).site(1), SiteDecision::Unknown) << "a new prototype at the same address";
  EXPECT_EQ(cache.recordFor(first).function, nullptr);
  EXPECT_EQ(cache.recordFor(sameSlot).site(1), SiteDecision::Unnamed);
}

}  // namespace
