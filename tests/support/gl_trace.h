#pragma once
// The GL calls of a real run of the host binary, recorded by apitrace's GLX
// wrapper.
#include <map>
#include <string>
#include <vector>

#include "host_runner.h"

// apitrace's tracer (Debian package apitrace-tracers).
extern const char kGLTracer[];

using Calls = std::vector<std::string>;

struct TracedHostRun {
  HostRunResult host;
  // Every traced call as "name(arguments) = result", without its call number:
  // GL and GLX calls alike, and apitrace's restated state ("glViewport(...)
  // // fake" at each glXMakeCurrent, with the drawable's size). Empty when no
  // call was made.
  Calls calls;
  // With a replay: the GL errors glretrace met replaying the record, one line
  // each ("glGetError(glPushMatrix) = GL_STACK_OVERFLOW").
  Calls replayErrors;
};

// Runs the host on `mainLua` under the tracer (see RunHost). With `replay`,
// the record is also replayed by glretrace on the run's DISPLAY, which checks
// for a GL error after every call.
TracedHostRun TraceHostRun(const std::string& mainLua, HostRunOptions options = {}, bool replay = false);

// A run's GL calls split at the buffer swaps.
struct TracedRun {
  HostRunResult host;
  Calls beforeFirstSwap;
  std::vector<Calls> frames;  // frames[i]: the calls of frame i + 2 of the run
};

// Runs `mainLua` under the tracer with `copies` in its working directory. The
// script gets, as its first argument, the path of a file to create once its
// cases are done; the run is then closed like a user would close it. Only GL
// calls are kept, without apitrace's restated state.
TracedRun TraceHost(const std::string& mainLua, const std::map<std::string, std::string>& copies = {});

bool FileExists(const std::string& path);
bool StartsWith(const std::string& text, const std::string& prefix);
// How many calls start with `prefix`.
int Count(const Calls& calls, const std::string& prefix);
// The calls starting with any of `prefixes`, in order; glGenTextures without
// its arguments (texture names depend on what ran before).
Calls Select(const Calls& calls, const std::vector<std::string>& prefixes);
// One call per line, for failure messages.
std::string Join(const Calls& calls);
