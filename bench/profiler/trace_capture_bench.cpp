// What a trace capture costs: a cached zone pair while one records (against
// the same pair with none), writing the recorded events as JSON, and the
// folded stacks of a 1 000-node tree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "profiler/folded_stacks.h"
#include "profiler/profile_manager.h"
#include "profiler/tick_source.h"
#include "profiler/trace_json.h"
#include "profiler/trace_recorder.h"

namespace {

// The same pair as BM_CachedEnterLeave, on a private manager, with and without
// a recorder; the recorder starts over before it would reach its cap.
void BM_CachedEnterLeaveCapture(benchmark::State& state) {
  const bool capturing = state.range(0) != 0;
  static ZoneSite site{"Cached"};
  ProfileManager manager;
  manager.enterZone(site);
  manager.leaveZone();
  constexpr size_t kEvents = size_t(1) << 20;
  auto recorder = std::make_unique<TraceRecorder>(&manager, 0, 0, kEvents);
  if (capturing) manager.recorder = recorder.get();
  for (auto _ : state) {
    manager.enterZone(site);
    manager.leaveZone();
    if (capturing && recorder->eventCount() == kEvents) {
      state.PauseTiming();
      recorder = std::make_unique<TraceRecorder>(&manager, 0, 0, kEvents);
      manager.recorder = recorder.get();
      state.ResumeTiming();
    }
  }
  manager.recorder = nullptr;
  manager.releaseNodes();
}
BENCHMARK(BM_CachedEnterLeaveCapture)->ArgName("capturing")->Arg(0)->Arg(1);

// Writing 100 000 zones (200 000 events, three deep) to /dev/null; per_zone is
// the cost of one.
void BM_WriteTraceJson(benchmark::State& state) {
  static ZoneSite outer{"LuaUpdate"}, middle{"@res/main.lua(12):step"}, inner{"C:DrawBox"};
  constexpr int kZones = 100000;
  TraceRecorder recorder(nullptr, 0, 0);
  uint64_t tick = 0;
  for (int frame = 0; frame < 100; ++frame) {
    recorder.frameStarted(tick, 100000);
    recorder.entered(tick += 10, outer.zone, 1);
    for (int i = 0; i < kZones / 100 / 2 - 1; ++i) {
      recorder.entered(tick += 7, middle.zone, 2);
      recorder.entered(tick += 3, inner.zone, 3);
      recorder.left(tick += 20, 2);
      recorder.left(tick += 2, 1);
    }
    recorder.left(tick += 5, 0);
  }
  recorder.finish(tick);
  std::FILE* out = std::fopen("/dev/null", "w");
  for (auto _ : state) benchmark::DoNotOptimize(writeTraceJson(recorder, {tickRate(), 100}, out));
  std::fclose(out);
  state.counters["per_zone"] = benchmark::Counter(double(recorder.eventCount() / 2),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteTraceJson)->Unit(benchmark::kMillisecond);

// A tree of 1 000 nodes: 10 zones under 10 under 10.
void BM_FoldedStacks1000Nodes(benchmark::State& state) {
  static std::vector<ZoneSite> sites(30);
  static std::vector<std::string> names;
  if (names.empty()) {
    for (size_t i = 0; i < sites.size(); ++i) names.push_back("@res/main.lua(" + std::to_string(i) + "):f");
    for (size_t i = 0; i < sites.size(); ++i) sites[i].zone.name = names[i].c_str();
  }
  ProfileManager manager;
  for (int a = 0; a < 10; ++a) {
    manager.enterZone(sites[a]);
    for (int b = 10; b < 20; ++b) {
      manager.enterZone(sites[b]);
      for (int c = 20; c < 30; ++c) {
        manager.enterZone(sites[c]);
        manager.leaveZone();
      }
      manager.leaveZone();
    }
    manager.leaveZone();
  }
  manager.update();
  for (auto _ : state) benchmark::DoNotOptimize(foldedStacksText(manager, tickRate()));
  manager.releaseNodes();
}
BENCHMARK(BM_FoldedStacks1000Nodes);

}  // namespace
