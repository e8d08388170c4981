#pragma once
// Records the GL and GLX calls of a real host run with apitrace's GLX wrapper.
#include <string>
#include <vector>

#include "host_runner.h"

inline const char* const kGlxTraceWrapper = "/usr/lib/x86_64-linux-gnu/apitrace/wrappers/glxtrace.so";

struct TracedHostRun {
  HostRunResult host;
  // Every traced call as "name(arguments) = result", without its call number;
  // apitrace's restated state ("glViewport(...) // fake" at each glXMakeCurrent,
  // with the drawable's size) included. Empty when no call was made.
  std::vector<std::string> calls;
};

// Runs the host on `mainLua` under the tracer (see RunHost).
TracedHostRun TraceHostRun(const std::string& mainLua, HostRunOptions options = {});
