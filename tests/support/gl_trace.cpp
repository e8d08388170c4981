#include "gl_trace.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

TracedHostRun TraceHostRun(const std::string& mainLua, HostRunOptions options) {
  static int runs = 0;
  const std::string trace =
      "/tmp/strobe_trace_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + ".trace";
  unlink(trace.c_str());
  options.environment.push_back({"LD_PRELOAD", kGlxTraceWrapper});
  options.environment.push_back({"TRACE_FILE", trace});

  TracedHostRun run;
  run.host = RunHost(mainLua, options);
  if (access(trace.c_str(), R_OK) != 0) return run;
  FILE* dump = popen(("apitrace dump --color=never '" + trace + "' 2>/dev/null").c_str(), "r");
  std::string line;
  for (int c = fgetc(dump); c != EOF; c = fgetc(dump)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    const size_t space = line.find(' ');
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && space != std::string::npos)
      run.calls.push_back(line.substr(space + 1));
    line.clear();
  }
  pclose(dump);
  unlink(trace.c_str());
  return run;
}
