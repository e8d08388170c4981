// Long runs of the shipped scripts (the demo in res/ and every folder in
// examples/) on the real host: once warmed up, the heap in use stays put, no
// error is printed, and closing the window ends the run cleanly. A growth
// test, not a speed test: everything is counted in frames.
// gtest before Xlib (x11_window.h): Xlib's None and Bool macros break gtest's headers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "shipped_tree.h"
#include "x11_window.h"

namespace fs = std::filesystem;

namespace {

// How fast the heap in use may grow once warmed up, fitted over a sample
// every kSamplePeriod frames from the end of the warm-up to the last frame.
// The heap in use is the allocator's own count (read through a preloaded
// library), not the resident size, which steps up by up to 1 MB every several
// hundred frames as the heap's free pages move about. A leak of 1 kB a frame
// is four times the bound.
constexpr double kAllowedBytesPerFrame = 256;
constexpr int kWarmUpFrames = 300;
constexpr int kSamplePeriod = 50;

struct SoakCase {
  std::string name;
  std::string directory;  // inside the copy of the source tree
  int lastFrame;
  int overlayPeriod;  // frames between switches of the profiler overlay, 0 for none
};

void PrintTo(const SoakCase& soak, std::ostream* out) { *out << soak.directory; }

// The demo for longest, with the overlay switched on and off (on again at the
// last frame, as after the warm-up); each example for fewer frames as it is.
std::vector<SoakCase> SoakCases() {
  std::vector<SoakCase> cases = {{"Demo", ".", 1100, 100}};
  std::vector<std::string> examples;
  for (const auto& entry : fs::directory_iterator(SourcePath("examples")))
    if (fs::exists(entry.path() / "res/main.lua")) examples.push_back(entry.path().filename().string());
  std::sort(examples.begin(), examples.end());
  for (const std::string& example : examples) cases.push_back({example, "examples/" + example, 700, 0});
  return cases;
}

// Takes the place of res/main.lua and runs the script under test, moved to
// res/soak_subject.lua, unchanged. Counting frames, it switches the overlay
// (when asked to) and samples the heap in use every sample period from the
// warm-up to the last frame, then writes "frame bytes" pairs to soak.txt (by a
// rename, so the file is whole once it exists) and keeps running the script
// until the window is closed. The count goes first so that a script that
// fails every frame still gets there.
const char* const kWrapper = R"lua(
local warmUpFrames, lastFrame, overlayPeriod, samplePeriod = %WARM%, %LAST%, %OVERLAY%, %PERIOD%

local function heapInUse()
  collectgarbage("collect") -- garbage waiting for the collector is not growth
  local count = assert(io.open("strobe-heap-in-use"), "the heap-in-use library is not preloaded")
  local bytes = count:read("*n")
  count:close()
  return bytes
end

dofile("res/soak_subject.lua")

local subjectInitialize = initialize
function initialize(args)
  if subjectInitialize then subjectInitialize(args) end
  local subjectUpdate = update
  local frame, samples = 0, {}
  update = function(time, dt)
    frame = frame + 1
    if overlayPeriod > 0 and frame <= lastFrame and frame % overlayPeriod == 0 then
      ShowProfiling((frame / overlayPeriod) % 2 == 1)
    end
    subjectUpdate(time, dt)
    if frame >= warmUpFrames and frame <= lastFrame and (frame - warmUpFrames) % samplePeriod == 0 then
      samples[#samples + 1] = frame .. " " .. string.format("%d", heapInUse())
    end
    if frame == lastFrame then
      local out = assert(io.open("soak.txt.part", "w"))
      out:write(table.concat(samples, "\n"), "\n")
      out:close()
      assert(os.rename("soak.txt.part", "soak.txt"))
    end
  end
end
)lua";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool HasExited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the process to RunHost to collect; ECHILD: already collected.
  if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

// The lines of `text` that contain `word`.
std::string LinesWith(const std::string& text, const std::string& word) {
  std::istringstream lines(text);
  std::string line, found;
  while (std::getline(lines, line))
    if (line.find(word) != std::string::npos) found += line + "\n";
  return found;
}

// The least-squares slope of y over x.
double FittedSlope(const std::vector<std::pair<double, double>>& points) {
  double meanX = 0, meanY = 0;
  for (const auto& [x, y] : points) meanX += x, meanY += y;
  meanX /= points.size();
  meanY /= points.size();
  double covariance = 0, variance = 0;
  for (const auto& [x, y] : points) covariance += (x - meanX) * (y - meanY), variance += (x - meanX) * (x - meanX);
  return variance > 0 ? covariance / variance : 0;
}

class Soak : public ShippedTreeTest<SoakCase> {};

TEST_P(Soak, MemoryHoldsAfterWarmUpAndClosingEndsTheRun) {
  const SoakCase& soak = GetParam();
  ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
  const std::string directory = tree_ + "/" + soak.directory;
  if (!fs::exists(directory + "/res/soak_subject.lua"))  // a repeated test finds it moved
    fs::rename(directory + "/res/main.lua", directory + "/res/soak_subject.lua");
  std::string wrapper = Replace(kWrapper, "%WARM%", std::to_string(kWarmUpFrames));
  wrapper = Replace(wrapper, "%LAST%", std::to_string(soak.lastFrame));
  wrapper = Replace(wrapper, "%OVERLAY%", std::to_string(soak.overlayPeriod));
  wrapper = Replace(wrapper, "%PERIOD%", std::to_string(kSamplePeriod));

  const std::string figures = directory + "/soak.txt";
  bool windowSeen = false;
  bool lastFrameReached = false;
  HostRunOptions options;
  options.workingDirectory = directory;
  options.environment = {{"DISPLAY", server_->display()},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"LD_PRELOAD", PreloadAhead(HEAP_IN_USE_PRELOAD)}};
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer's quarantine holds freed blocks back (up to 256 MB),
  // which would read as growth; without it freed blocks are reused at once.
  std::string asanOptions = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  if (!asanOptions.empty()) asanOptions += ":";
  options.environment.push_back({"ASAN_OPTIONS", asanOptions + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
#endif
  // Bounds against a host that hangs; a loaded machine with AddressSanitizer
  // takes minutes for the demo.
  options.timeoutSeconds = 480;
  options.whileRunning = [&](pid_t pid) {
    X11Session session(server_->display());
    windowSeen = session.waitForWindowOf(pid, 30);
    if (!windowSeen) {
      kill(pid, SIGKILL);  // nothing would close it
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(420);
    while (!(lastFrameReached = fs::exists(figures)) && !HasExited(pid) &&
           std::chrono::steady_clock::now() < deadline)
      SleepSeconds(0.1);
    session.requestClose();
  };
  const HostRunResult run = RunHost(wrapper, options);

  ASSERT_TRUE(windowSeen) << run.output << run.errors;
  EXPECT_TRUE(lastFrameReached) << run.output << run.errors;
  EXPECT_FALSE(run.timedOut) << "the host did not end when its window was closed";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(LinesWith(run.output + run.errors, "Error"), "");

  std::vector<std::pair<double, double>> samples;
  std::istringstream figuresIn(ReadFile(figures));
  for (double frame = 0, bytes = 0; figuresIn >> frame >> bytes;) samples.push_back({frame, bytes});
  ASSERT_GE(samples.size(), 5u) << "no heap figures";
  const double slope = FittedSlope(samples);
  std::cout << soak.name << ": heap in use " << samples.front().second / 1024 << " kB after " << kWarmUpFrames
            << " frames, " << samples.back().second / 1024 << " kB after " << soak.lastFrame << ", fitted growth "
            << slope << " bytes a frame\n";
  EXPECT_LT(slope, kAllowedBytesPerFrame) << "the heap grows by " << slope << " bytes a frame";
}

INSTANTIATE_TEST_SUITE_P(Scripts, Soak, ::testing::ValuesIn(SoakCases()),
                         [](const ::testing::TestParamInfo<SoakCase>& info) { return info.param.name; });

}  // namespace
