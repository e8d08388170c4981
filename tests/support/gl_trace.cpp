#include "gl_trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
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

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// "123 glName(args) = result" gives "glName(args) = result". Only GL calls
// count: no glX calls (of which the buffer swap marks frame ends), and not
// apitrace's "fake" lines, which restate vertex-array pointers.
bool ParseGLCall(const std::string& line, std::string& call) {
  const size_t space = line.find(' ');
  if (space == 0 || space == std::string::npos) return false;
  for (size_t i = 0; i < space; ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  call = line.substr(space + 1);
  if (call.size() < 3 || call.compare(0, 2, "gl") != 0 || !std::isupper(static_cast<unsigned char>(call[2])) ||
      call[2] == 'X')
    return false;
  return call.find("// fake") == std::string::npos;
}

}  // namespace

TracedRun TraceHost(const std::string& mainLua, const std::map<std::string, std::string>& copies) {
  TracedRun run;
  const std::string scratch = std::filesystem::temp_directory_path() / ("strobe-trace-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  const std::string tracePath = scratch + "/run.trace";
  const std::string donePath = scratch + "/done";
  std::filesystem::remove(tracePath);
  std::filesystem::remove(donePath);

  HostRunOptions options;
  options.copies = copies;
  options.arguments = {donePath};
  // A sanitizer build must accept the tracer being loaded ahead of it.
  options.environment = {{"LD_PRELOAD", kGLTracer},
                         {"TRACE_FILE", tracePath},
                         {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  options.timeoutSeconds = 60;
  options.whileRunning = [&](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!FileExists(donePath) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendCloseRequest(pid);
  };
  run.host = RunHost(mainLua, options);

  Calls* current = &run.beforeFirstSwap;
  bool windowReady = false;
  const std::string dump = RunCommand("apitrace dump --color=never '" + tracePath + "' 2>/dev/null");
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    if (line.find("glXSwapBuffers") != std::string::npos) {
      // The windowing library may present the new context before OpenWindow
      // sets the GL defaults (glShadeModel first); that is not a frame.
      if (!windowReady) continue;
      run.frames.emplace_back();
      current = &run.frames.back();
      continue;
    }
    std::string call;
    if (!ParseGLCall(line, call)) continue;
    current->push_back(call);
    windowReady = windowReady || StartsWith(current->back(), "glShadeModel");
  }
  std::filesystem::remove_all(scratch);
  return run;
}

int Count(const Calls& calls, const std::string& prefix) {
  int n = 0;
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

