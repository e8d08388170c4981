/*
 * Records the GL calls of a host run with apitrace. TraceHostRun preloads the GLX tracer and runs
 * the host. It then reads the dumped trace as one string per call, optionally replays the trace
 * with glretrace to collect GL errors, and deletes the file. TraceHost builds on it: the script
 * gets a done-file path, and a watcher closes the window once that file appears. The calls are
 * then split into frames at each buffer swap, keeping only plain GL calls. Count, Select and Join
 * shape those lists for assertions.
 */
#include "gl_trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "x11_window.h"

const char kGLTracer[] = "/usr/lib/x86_64-linux-gnu/apitrace/wrappers/glxtrace.so";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

namespace {

// Runs `command` and hands each line of its standard output to `take`.
template <typename Take>
void ForEachOutputLine(const std::string& command, Take take) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return;
  std::string line;
  for (int c = fgetc(pipe); c != EOF; c = fgetc(pipe)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    take(line);
    line.clear();
  }
  pclose(pipe);
}

// A DISPLAY given for the run wins over this process's own, so a replay uses the display the host
// ran on.
std::string DisplayOf(const HostRunOptions& options) {
  for (const auto& [name, value] : options.environment)
    if (name == "DISPLAY") return value;
  const char* current = getenv("DISPLAY");
  return current != nullptr ? current : "";
}

}  // namespace

TracedHostRun TraceHostRun(const std::string& mainLua, HostRunOptions options, bool replay) {
  // The process id and a per-process counter give each run its own trace file.
  static int runs = 0;
  const std::string trace = (std::filesystem::temp_directory_path() /
                             ("strobe_trace_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + ".trace"))
                                .string();
  // Removes any leftover file, so a run that writes no trace is not read from an old one.
  unlink(trace.c_str());
  options.environment.push_back({"LD_PRELOAD", PreloadAhead(kGLTracer)});
  options.environment.push_back({"TRACE_FILE", trace});

  TracedHostRun run;
  run.host = RunHost(mainLua, options);
  // Without a readable trace, only the host's result is returned and calls stays empty.
  if (access(trace.c_str(), R_OK) != 0) return run;
  ForEachOutputLine("apitrace dump --color=never '" + trace + "' 2>/dev/null", [&](const std::string& line) {
    const size_t space = line.find(' ');
    // Dump lines start with the call number and a space; the number is stripped, and lines not
    // starting with a digit are skipped.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && space != std::string::npos)
      run.calls.push_back(line.substr(space + 1));
  });
  if (replay) {
    // glretrace reports "N: warning: glGetError(glPushMatrix) = GL_STACK_OVERFLOW".
    ForEachOutputLine("DISPLAY='" + DisplayOf(options) + "' glretrace '" + trace + "' 2>&1", [&](const std::string& line) {
      const size_t error = line.find("glGetError(");
      if (error != std::string::npos) run.replayErrors.push_back(line.substr(error));
    });
  }
  unlink(trace.c_str());
  return run;
}

namespace {

// Plain GL calls: no glX calls (of which the buffer swap marks frame ends),
// and not apitrace's "fake" lines, which restate vertex-array pointers.
bool IsGLCall(const std::string& call) {
  // Needs "gl" followed by an uppercase letter other than X, which drops the glX calls.
  if (call.size() < 3 || call.compare(0, 2, "gl") != 0 || !std::isupper(static_cast<unsigned char>(call[2])) ||
      call[2] == 'X')
    return false;
  return call.find("// fake") == std::string::npos;
}

}  // namespace

TracedRun TraceHost(const std::string& mainLua, const std::map<std::string, std::string>& copies) {
  const std::string scratch = std::filesystem::temp_directory_path() / ("strobe-trace-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  const std::string donePath = scratch + "/done";
  std::filesystem::remove(donePath);

  HostRunOptions options;
  options.copies = copies;
  options.arguments = {donePath};
  options.timeoutSeconds = 60;
  options.whileRunning = [&](pid_t pid) {
    // Polls every 20 ms for up to 40 s for the done file, then asks the window to close; the run
    // as a whole is limited to 60 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!FileExists(donePath) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendCloseRequest(pid);
  };
  TracedHostRun traced = TraceHostRun(mainLua, options);
  std::filesystem::remove_all(scratch);

  TracedRun run;
  run.host = traced.host;
  // Calls go here until the first counted swap; each later swap starts a new frame.
  Calls* current = &run.beforeFirstSwap;
  bool windowReady = false;
  for (const std::string& call : traced.calls) {
    if (StartsWith(call, "glXSwapBuffers")) {
      // The windowing library may present the new context before OpenWindow
      // sets the GL defaults (glShadeModel first); that is not a frame.
      if (!windowReady) continue;
      run.frames.emplace_back();
      current = &run.frames.back();
      continue;
    }
    if (!IsGLCall(call)) continue;
    current->push_back(call);
    // glShadeModel marks the window as set up; from then on, swaps count as frames.
    windowReady = windowReady || StartsWith(call, "glShadeModel");
  }
  return run;
}

int Count(const Calls& calls, const std::string& prefix) {
  int n = 0;
  // Each match adds 1, since true converts to 1.
  for (const std::string& call : calls) n += StartsWith(call, prefix);
  return n;
}

Calls Select(const Calls& calls, const std::vector<std::string>& prefixes) {
  Calls selected;
  for (const std::string& call : calls)
    for (const std::string& prefix : prefixes)
      if (StartsWith(call, prefix)) {
        // Texture names depend on what ran before; only the call matters.
        selected.push_back(StartsWith(call, "glGenTextures") ? "glGenTextures" : call);
        break;
      }
  return selected;
}

std::string Join(const Calls& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}
