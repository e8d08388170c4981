// luacheck with the project's standard (.luacheckrc): the shipped scripts pass
// without a warning, and the mistakes it is there for are reported.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host_runner.h"

namespace fs = std::filesystem;

namespace {

// Luacheck's combined output and its exit code; the code is -1 when luacheck could not be started
// or did not exit normally.
struct Report {
  std::string output;
  int status = -1;
};

// Runs luacheck in `directory` with the repository's standard.
Report Luacheck(const std::string& directory, const std::string& arguments) {
  // Running from `directory` makes `arguments` and the reported paths relative to it. --codes puts
  // codes such as W113 in the report for the tests to find, and 2>&1 sends the errors into the
  // pipe as well.
  const std::string command = "cd '" + directory + "' && luacheck --no-color --codes --config '" +
                              SourcePath(".luacheckrc") + "' " + arguments + " 2>&1";
  Report report;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen leaves the status at -1, which no test expects.
  if (pipe == nullptr) return report;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) report.output.append(buffer, n);
  const int status = pclose(pipe);
  // A run killed by a signal counts as -1, not as an exit code luacheck gives.
  report.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return report;
}

Report LuacheckScript(const std::string& script) {
  // The process id keeps test processes that run at the same time apart; the directory is removed
  // after the run.
  const fs::path directory = fs::temp_directory_path() / ("strobe-luacheck-" + std::to_string(getpid()));
  // The script goes under res, the directory luacheck is pointed at.
  WriteFile((directory / "res/main.lua").string(), script);
  Report report = Luacheck(directory.string(), "res");
  fs::remove_all(directory);
  return report;
}

TEST(Luacheck, TheDemoAndEveryExamplePassWithoutWarnings) {
  // An empty path gives the repository root, so res and examples are checked where they are.
  const Report report = Luacheck(SourcePath(""), "res examples");
  EXPECT_EQ(report.status, 0) << report.output;
  // The exit code alone would not show that files were checked, so the summary line must also
  // report none of either.
  EXPECT_NE(report.output.find("0 warnings / 0 errors in"), std::string::npos) << report.output;
}

TEST(Luacheck, AProgramUsingTheWholeApiPasses) {
  const Report report = LuacheckScript(R"(
local profiler = require "profiler"
function initialize(args)
  OpenWindow(640, 480)
  print(#args, profiler._NAME, profiler._VERSION, profiler._COPYRIGHT, profiler._DESCRIPTION)
end
function update(time, dt)
  local texture = LoadImage("res/a.png")
  DrawBox(1, 2, 3, 4, 0, texture)
  DrawBoxWithColor(1, 2, 3, 4, 0, 0, 1, 1, 1, 1)
  DrawLine(0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)
  SetAdditiveBlend(GetKey("a"))
  local x, y = GetMouse()
  local shader = LoadShader("res/s.shader")
  SetShader(shader)
  SetShaderParami(shader, "image", 0)
  SetShaderParamf(shader, "gain", time + dt + x + y)
  local target = MakeRenderTarget(64, 64, 1)
  BindRenderTarget(target, 0)
  UnbindRenderTarget(target)
  DrawRenderTarget(target, 0)
  DrawRenderTargets(target, 0, target, 0, 0, 0, 0, 0)
  ShowProfiling(false)
  DrawText(LoadFont("res/f.fnt", "res/"), "hi", 0, 0, -1, false, 1, 1, 1, 1)
  PlayMusic("res/m.ogg")
  SetVolume(#GetSpectrum())
  profiler.start() profiler.stop() profiler.update() profiler.clear()
  profiler.damping(0.5) profiler.output("p.txt")
  print(profiler.is_running(), profiler.tree_string(), profiler.flat_string())
end
function MusicEnd() end
function reload() end
)");
  // The script uses every binding, callback and profiler member, so a name missing from the
  // standard would show up as a warning.
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_NE(report.output.find("0 warnings / 0 errors"), std::string::npos) << report.output;
}

TEST(Luacheck, ReportsTheMistakesItIsThereFor) {
  struct Case {
    const char* script;
    const char* expected;  // in luacheck's report
  };
  const Case cases[] = {
      {"function update() DrawBoxWithColour(1, 2, 3, 4, 0, 0, 1, 1, 1, 1) end",
       "(W113) accessing undefined variable 'DrawBoxWithColour'"},
      {"require 'profiler'\nfunction update() profiler.strat() end",
       "(W143) accessing undefined field 'strat' of global 'profiler'"},
      {"function Update(time, dt) DrawBox(time, dt, 1, 1, 0, 0) end",
       "(W111) setting non-standard global variable 'Update'"},
      {"function initialize() DrawText = nil end", "(W121) setting read-only global variable 'DrawText'"},
      {"function update(time, dt, extra) end", "(W212) unused argument 'extra'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Report report = LuacheckScript(c.script);
    // luacheck exits with 1 when it reports warnings but no errors.
    EXPECT_EQ(report.status, 1) << report.output;
    // Each case must produce its own warning code and text, not just any failure.
    EXPECT_NE(report.output.find(c.expected), std::string::npos) << report.output;
  }
}

}  // namespace
