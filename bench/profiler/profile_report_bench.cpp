// What the call-tree report costs for a deep tree against a flat one with the
// same number of nodes: every row is 80 bytes either way, so the two should
// take about the same time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "profiler/profile_manager.h"
#include "profiler/profile_report.h"

namespace {

constexpr int kNodes = 12000;

// Zone sites with names of their own; the sites outlive the managers' nodes.
struct NamedSites {
  explicit NamedSites(int count) : names(size_t(count)), sites(size_t(count)) {
    for (int i = 0; i < count; ++i) {
      names[size_t(i)] = "@res/main.lua(" + std::to_string(i) + "):function" + std::to_string(i);
      sites[size_t(i)].zone.name = names[size_t(i)].c_str();
    }
  }
  std::vector<std::string> names;
  std::vector<ZoneSite> sites;
};

double secondsOf(const ProfileManager& manager, size_t& bytes) {
  const auto start = std::chrono::steady_clock::now();
  const std::string text = treeReportText(manager);
  const auto end = std::chrono::steady_clock::now();
  bytes = text.size();
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration is one pair: the 12 000-deep recursion of one function, then
// 12 000 functions called side by side under the root. The counters are the
// medians over the pairs; `ratio` is deep over flat (goal: at most 3).
void BM_TreeStringDeepAgainstFlat(benchmark::State& state) {
  NamedSites recursive(1), sideBySide(kNodes);
  ProfileManager deep, flat;
  for (int i = 0; i < kNodes; ++i) deep.enterZone(recursive.sites[0]);
  for (int i = 0; i < kNodes; ++i) deep.leaveZone();
  for (ZoneSite& site : sideBySide.sites) {
    flat.enterZone(site);
    flat.leaveZone();
  }
  deep.update();
  flat.update();
  if (deep.nodeCount != flat.nodeCount) state.SkipWithError("the trees differ in size");

  std::vector<double> deepSeconds, flatSeconds, ratios;
  size_t deepBytes = 0, flatBytes = 0;
  for (auto _ : state) {
    const double d = secondsOf(deep, deepBytes);
    const double f = secondsOf(flat, flatBytes);
    deepSeconds.push_back(d);
    flatSeconds.push_back(f);
    ratios.push_back(d / f);
  }
  if (deepBytes != flatBytes) state.SkipWithError("the reports differ in size");
  state.counters["deep_ms"] = median(deepSeconds) * 1e3;
  state.counters["flat_ms"] = median(flatSeconds) * 1e3;
  state.counters["ratio"] = median(ratios);
  deep.releaseNodes();
  flat.releaseNodes();
}
BENCHMARK(BM_TreeStringDeepAgainstFlat)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
