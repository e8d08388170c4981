// What the profiler overlay costs a frame with a 60 000-node call tree (a deep
// recursion) against a 20-node one, in an 800 x 600 window with the shipped
// font, its frame graph full (120 frames, a slow one among them). Needs a
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "profiler/frame_history.h"
#include "profiler/overlay.h"
#include "profiler/profile_manager.h"
#include "profiler/profile_report.h"
#include "text/font.h"
#include "text/text_mesh.h"
#include "window/window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string SourceDirectory() {
  const std::string file = __FILE__;
  return file.substr(0, file.rfind("/bench/profiler/"));
}

const Font& WindowAndFont() {
  static const Font* font = [] {
    InitWindowing();
    if (!OpenWindow(kWidth, kHeight)) std::abort();
    const std::string directory = SourceDirectory() + "/res/font/";
    Font* loaded = LoadFontFile((directory + "consolas-20.fnt").c_str(), directory.c_str());
    if (loaded == nullptr) std::abort();
    return loaded;
  }();
  return *font;
}

// 120 frames of 16.7 ms with one of 60 ms, its heaviest zone named, and a
// frame running: every bar drawn and the worst-frame row with a name.
const FrameHistory& FullHistory() {
  static const FrameHistory history = [] {
    FrameHistory frames;
    double now = 100.0;
    for (size_t i = 0; i <= kFrameHistoryLength; ++i) {
      frames.beginFrame(now);
      if (i == 100) frames.noteHeaviestZone("@res/main.lua(12):slowStep");
      now += i == 100 ? 0.060 : 1.0 / 60.0;
    }
    frames.beginFrame(now);
    return frames;
  }();
  return history;
}

// The overlay as it was: the whole call-tree report laid out and drawn.
void DrawWholeReport(const ProfileManager& manager, const Font& font) {
  TextMesh* mesh = MakeText(font, treeReportText(manager), -1);
  DrawTextMesh(*mesh, 25, 25, 1.0f, 1.0f, 1.0f, 1.0f);
  FreeTextMesh(mesh);
}

// Milliseconds of one run, the GL work finished.
double Milliseconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Trees {
  ZoneSite recursive{"@res/main.lua(3):down"};
  std::vector<std::string> names;
  std::vector<ZoneSite> flat;
  ProfileManager deep, small;

  Trees() : names(19), flat(19) {
    for (int i = 0; i < 60000; ++i) deep.enterZone(recursive);
    for (int i = 0; i < 60000; ++i) deep.leaveZone();
    for (size_t i = 0; i < flat.size(); ++i) {
      names[i] = "@res/main.lua(" + std::to_string(10 * i) + "):function" + std::to_string(i);
      flat[i].zone.name = names[i].c_str();
      small.enterZone(flat[i]);
      small.leaveZone();
    }
    deep.update();
    small.update();
  }
  ~Trees() {
    deep.releaseNodes();
    small.releaseNodes();
  }
};

// One iteration is one pair: the 60 000-node tree's step, then the 20-node
// tree's. `ratio` is the median of the per-pair ratios (goal: at most 2);
// `update_ms` and `draw_ms` split the deep tree's step into the statistics
// update, which walks every node, and the overlay's own layout and drawing.
void RunPairs(benchmark::State& state, const std::function<void(ProfileManager&)>& step) {
  const Font& font = WindowAndFont();
  (void)font;
  Trees trees;
  if (trees.deep.nodeCount != 60001 || trees.small.nodeCount != 20) state.SkipWithError("unexpected tree sizes");
  std::vector<double> deep, small, ratios;
  for (auto _ : state) {
    deep.push_back(Milliseconds([&] { step(trees.deep); }));
    small.push_back(Milliseconds([&] { step(trees.small); }));
    ratios.push_back(deep.back() / small.back());
  }
  state.counters["deep_ms"] = Median(deep);
  state.counters["small_ms"] = Median(small);
  state.counters["ratio"] = Median(ratios);
}

// The frame loop's overlay step: update, then the overlay.
void BM_OverlayStep(benchmark::State& state) {
  RunPairs(state, [](ProfileManager& manager) {
    manager.update();
    DrawProfileOverlay(manager, FullHistory(), WindowAndFont(), kWidth, kHeight);
  });
}
BENCHMARK(BM_OverlayStep)->Iterations(9)->Unit(benchmark::kMillisecond);

// Its parts: the update alone, the overlay alone.
void BM_OverlayUpdateOnly(benchmark::State& state) {
  RunPairs(state, [](ProfileManager& manager) { manager.update(); });
}
BENCHMARK(BM_OverlayUpdateOnly)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_OverlayDrawOnly(benchmark::State& state) {
  RunPairs(state, [](ProfileManager& manager) {
    DrawProfileOverlay(manager, FullHistory(), WindowAndFont(), kWidth, kHeight);
  });
}
BENCHMARK(BM_OverlayDrawOnly)->Iterations(9)->Unit(benchmark::kMillisecond);

// What the frame graph's bars and worst-frame name cost: the 20-node tree's
// overlay with the full history against an empty one (no bars, "none yet"),
// alternately; `ratio` is the median of full / empty.
void BM_OverlayFullGraph(benchmark::State& state) {
  const Font& font = WindowAndFont();
  Trees trees;
  const FrameHistory empty;
  std::vector<double> full, bare, ratios;
  for (auto _ : state) {
    full.push_back(Milliseconds([&] { DrawProfileOverlay(trees.small, FullHistory(), font, kWidth, kHeight); }));
    bare.push_back(Milliseconds([&] { DrawProfileOverlay(trees.small, empty, font, kWidth, kHeight); }));
    ratios.push_back(full.back() / bare.back());
  }
  state.counters["full_ms"] = Median(full);
  state.counters["empty_ms"] = Median(bare);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_OverlayFullGraph)->Iterations(41)->Unit(benchmark::kMillisecond);

// The step as it was, laying out the whole report: the figures to compare with.
void BM_WholeReportStep(benchmark::State& state) {
  RunPairs(state, [](ProfileManager& manager) {
    manager.update();
    DrawWholeReport(manager, WindowAndFont());
  });
}
BENCHMARK(BM_WholeReportStep)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
