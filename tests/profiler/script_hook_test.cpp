// A script's own hook (debug.sethook) set before the profiler starts, while it
// runs and after it stopped, through the real host: the hook gets exactly the
// events it gets without the profiler, debug.gethook reports what it reports
// without it, and the profiler goes on recording a balanced tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

const std::string kScript = ReadFile(SourcePath("tests/profiler/fixtures/script_hook_main.lua"));

// The zone name of a global function defined in the fixture as "function name(".
std::string ZoneOf(const std::string& name) {
  const size_t at = kScript.find("\nfunction " + name + "(");
  EXPECT_NE(at, std::string::npos) << name;
  const int line = 2 + static_cast<int>(std::count(kScript.begin(), kScript.begin() + static_cast<long>(at), '\n'));
  return "@res/main.lua(" + std::to_string(line) + "):" + name;
}

// The "hook ..." lines a run printed, in order.
std::vector<std::string> HookLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("hook ", 0) == 0) lines.push_back(line);
  return lines;
}

struct Expected {
  const char* label;
  const char* gethook;      // function, mask and count as debug.gethook reports them
  const char* seenEvent;    // an event the hook must have recorded, or "" for a count hook
};

const Expected kExpected[] = {
    {"count hook set before start", "countHook \"\" 1", ""},
    {"count hook kept by start", "countHook \"\" 1", ""},
    {"call hook set while profiling", "callHook \"cr\" 0", " tail return:"},
    {"count hook set while profiling", "countHook \"\" 4", ""},
    {"coroutine made while hooked", "nil \"l\" 4", ""},
    {"coroutine with its own hook", "callHook \"cr\" 0", " call:work:nil"},
    {"maker of the coroutine", "countHook \"l\" 4", ""},
    {"call hook kept by stop", "callHook \"crl\" 0", " line:"},
    {"count hook set after stop", "countHook \"\" 5", ""},
    {"call hook set after stop", "callHook \"c\" 0", " call:square:nil"},
    {"call hook kept by a second start", "callHook \"r\" 0", " return:square:nil"},
    {"hook removed", "nil \"\" 0", ""},
};

class ScriptHook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HostRunOptions withoutProfiler;
    withoutProfiler.arguments = {"plain"};
    plain_ = new HostRunResult(RunHost(kScript, withoutProfiler));
    profiled_ = new HostRunResult(RunHost(kScript));
    // Every start samples, at a rate that puts ticks among the hook's events.
    HostRunOptions sampling;
    sampling.environment = {{"STROBE_PROFILE", "sample,5000"}};
    sampled_ = new HostRunResult(RunHost(kScript, sampling));
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete profiled_;
    delete sampled_;
  }
  static inline HostRunResult* plain_ = nullptr;
  static inline HostRunResult* profiled_ = nullptr;
  static inline HostRunResult* sampled_ = nullptr;
};

TEST_F(ScriptHook, SeesTheSameEventsAndSettingsAsWithoutTheProfiler) {
  ASSERT_EQ(plain_->exitStatus, 0) << plain_->output << plain_->errors;
  ASSERT_EQ(profiled_->exitStatus, 0) << profiled_->output << profiled_->errors;
  EXPECT_EQ(profiled_->output.find("Error"), std::string::npos) << profiled_->output;
  const std::vector<std::string> plain = HookLines(plain_->output);
  const std::vector<std::string> profiled = HookLines(profiled_->output);
  ASSERT_EQ(plain.size(), std::size(kExpected)) << plain_->output;
  ASSERT_EQ(profiled.size(), plain.size()) << profiled_->output;
  for (size_t i = 0; i < plain.size(); ++i) {
    const Expected& expected = kExpected[i];
    const std::string head = std::string("hook ") + expected.label + ": " + expected.gethook + " counted ";
    EXPECT_EQ(plain[i].rfind(head, 0), 0u) << plain[i];
    EXPECT_EQ(profiled[i], plain[i]) << "with the profiler / without";
    if (*expected.seenEvent != '\0') {
      EXPECT_NE(profiled[i].find(expected.seenEvent), std::string::npos) << profiled[i];
    }
  }
  // The count hooks counted instructions, the same number in both runs.
  for (size_t i : {0u, 1u, 3u, 8u}) EXPECT_EQ(plain[i].find("counted 0 "), std::string::npos) << plain[i];
}

TEST_F(ScriptHook, SeesTheSameEventsAndSettingsWhileSampling) {
  ASSERT_EQ(plain_->exitStatus, 0) << plain_->output << plain_->errors;
  ASSERT_EQ(sampled_->exitStatus, 0) << sampled_->output << sampled_->errors;
  EXPECT_EQ(sampled_->output.find("Error"), std::string::npos) << sampled_->output;
  const std::vector<std::string> plain = HookLines(plain_->output);
  const std::vector<std::string> sampled = HookLines(sampled_->output);
  ASSERT_EQ(sampled.size(), plain.size()) << sampled_->output;
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(sampled[i], plain[i]) << "sampling / without the profiler";
  // The trees are the sampler's: calls are not counted.
  const std::vector<std::vector<ReportRow>> trees = ParseTrees(sampled_->output);
  ASSERT_EQ(trees.size(), 3u) << sampled_->output.substr(0, 4000);
  for (const std::vector<ReportRow>& tree : trees)
    EXPECT_NE(FindChild(tree, "<unprofiled>", "LuaUpdate"), nullptr) << Dump(tree, 60);
}

TEST_F(ScriptHook, ProfilerKeepsRecordingAfterTheScriptSetsItsHook) {
  ASSERT_EQ(profiled_->exitStatus, 0) << profiled_->output << profiled_->errors;
  const std::vector<std::vector<ReportRow>> trees = ParseTrees(profiled_->output);
  ASSERT_EQ(trees.size(), 3u) << profiled_->output.substr(0, 4000);
  const std::vector<ReportRow>& beforeSethook = trees[0];
  const std::vector<ReportRow>& afterSethook = trees[1];
  const std::vector<ReportRow>& withCoroutine = trees[2];

  EXPECT_GT(afterSethook.size(), beforeSethook.size()) << Dump(afterSethook, 60);
  for (const std::vector<ReportRow>* tree : {&beforeSethook, &afterSethook, &withCoroutine}) {
    for (const char* name : {"LuaUpdate", "SwapBuffers"})
      EXPECT_NE(FindChild(*tree, "<unprofiled>", name), nullptr) << name << "\n" << Dump(*tree, 60);
    // sethook calls nothing: its zone is a leaf wherever it was called.
    for (size_t i = 0; i + 1 < tree->size(); ++i) {
      if ((*tree)[i].name == "C:sethook") {
        EXPECT_LE((*tree)[i + 1].depth, (*tree)[i].depth) << Dump(*tree, 60);
      }
    }
  }
  // Frames after start's go through runStep, which runs each step (a function
  // the runtime names "?") under LuaUpdate.
  for (const std::vector<ReportRow>* tree : {&afterSethook, &withCoroutine}) {
    EXPECT_NE(FindChild(*tree, "LuaUpdate", ZoneOf("runStep")), nullptr) << Dump(*tree, 60);
  }
  // Functions first called after the script's sethook are recorded, in place:
  // LuaUpdate > runStep > step > later > work.
  const ReportRow* later = nullptr;
  for (const ReportRow& row : afterSethook) later = row.name == ZoneOf("later") ? &row : later;
  ASSERT_NE(later, nullptr) << Dump(afterSethook, 80);
  EXPECT_EQ(later->depth, 4) << Dump(afterSethook, 80);
  EXPECT_NE(FindChild(afterSethook, ZoneOf("later"), ZoneOf("work")), nullptr) << Dump(afterSethook, 80);
  // A coroutine made while profiling is profiled: its calls sit under the resume.
  EXPECT_NE(FindChild(withCoroutine, "C:resume", ZoneOf("work")), nullptr) << Dump(withCoroutine, 80);
}

}  // namespace
