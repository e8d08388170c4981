#pragma once
// Running the real host on a private X server with the default font, and
// capturing its window once the script says the picture is ready.
#include <chrono>
#include <filesystem>
#include <string>

#include "host_runner.h"
#include "x11_window.h"

struct CapturedHostRun {
  HostRunResult run;
  WindowPicture picture;  // empty when the window or the ready file never came
};

// Runs `script` on `server`'s display with `options` (the default font is
// copied in). Once the window is up and the script has written the file
// `ready`, waits `settleSeconds` for the frames in flight, captures the
// window, writes the file `done` (when named) and asks the window to close.
inline CapturedHostRun RunHostAndCaptureWhenReady(const std::string& script, const PrivateXServer& server,
                                                  const std::string& ready, HostRunOptions options,
                                                  double settleSeconds, const std::string& done = "") {
  options.copies["res/font/consolas-20.fnt"] = SourcePath("res/font/consolas-20.fnt");
  options.copies["res/font/consolas-20_0.png"] = SourcePath("res/font/consolas-20_0.png");
  options.environment.push_back({"DISPLAY", server.display()});
  CapturedHostRun captured;
  options.whileRunning = [&](pid_t pid) {
    X11Session x11(server.display());
    if (!x11.waitForWindowOf(pid, 20)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) SleepSeconds(0.05);
    SleepSeconds(settleSeconds);
    captured.picture = x11.capture();
    if (!done.empty()) WriteFile(done, "");
    x11.requestClose();
  };
  captured.run = RunHost(script, options);
  return captured;
}
