#pragma once
// Runs files of Lua 5.1's own test suite inside the real host with the
// profiler on: each file is copied into the working directory and run from
// initialize by a named function, once or several times, and after each run
// the profiler is updated and its call tree printed.
#include <string>

#include "host_runner.h"

// LUA_SUITE_DIR (set by tests/profiler/tests.cmake) is the directory of the
// files, with a trailing slash.

inline const std::string kLuaSuiteDirectory = LUA_SUITE_DIR;

// What a run printed: "suite run N passed" after each run that raised no
// error, then the call tree of the profile so far. Counting memory, the host
// counts from its start (STROBE_PROFILE_MEMORY) and the tree has the memory
// columns. `startArguments` are profiler.start's, as Lua text ("'sample', 5000").
inline HostRunResult RunLuaSuiteFile(const std::string& file, int times = 1, bool countingMemory = false,
                                     const std::string& startArguments = "") {
  HostRunOptions options;
  if (countingMemory) options.environment.push_back({"STROBE_PROFILE_MEMORY", "1"});
  options.copies["suite/" + file] = kLuaSuiteDirectory + file;
  // Modules the files require are found on the host's search path.
  options.copies["res/checktable.lua"] = kLuaSuiteDirectory + "checktable.lua";
  options.timeoutSeconds = 120;
  const std::string script =
      "local profiler = require 'profiler'\n"
      "function runSuiteFile(path) assert(loadfile(path))() end\n"
      "function initialize()\n"
      "  profiler.start(" + startArguments + ")\n"
      "  for run = 1, " + std::to_string(times) + " do\n"
      "    runSuiteFile('suite/" + file + "')\n"
      "    assert(profiler.is_running(), 'the profiler stopped')\n"
      "    io.write('suite run ', run, ' passed\\n')\n"
      "    profiler.update()\n"
      "    io.write(profiler." + std::string(countingMemory ? "memory_tree_string" : "tree_string") + "(), '\\n')\n"
      "  end\n"
      "  os.exit(0)\n"
      "end\n";
  return RunHost(script, options);
}
