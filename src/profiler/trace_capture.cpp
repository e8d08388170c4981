/*
 * Keeps at most one trace capture in a file-scope pointer and drives it through its course.
 * requestTraceCapture opens the file and creates the capture. traceFrameBoundary builds the
 * recorder at the next boundary and marks each frame; at the boundary after the last requested
 * frame it calls endCapture. endCapture detaches the recorder from profileManager, gives back a
 * hook the capture turned on, and writes the JSON. An atexit handler writes a capture still
 * running when the process exits.
 */
#include "profiler/trace_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "profiler/allocation_counter.h"
#include "profiler/profile_manager.h"
#include "profiler/script_profiler.h"
#include "profiler/script_sampler.h"
#include "profiler/tick_source.h"
#include "profiler/trace_json.h"
#include "profiler/trace_recorder.h"
#include "profiler/wrap_profiler.h"

namespace {

// hookThread is non-null only while the capture itself turned the exact hook on; scriptTookHook
// clears it, so endCapture then leaves the hook alone.
struct Capture {
  std::string path;
  std::FILE* file = nullptr;
  uint64_t framesRequested = 0;
  std::unique_ptr<TraceRecorder> recorder;  // set once the first frame starts
  lua_State* hookThread = nullptr;          // where the capture turned the hook on, if it did
  bool capNoted = false;
};

std::unique_ptr<Capture> capture;

int64_t scriptHeapBytes(lua_State* L) {
  // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the remaining bytes, so 3 KB and 200 bytes
  // give 3272.
  return int64_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

void noteCap(Capture& running) {
  // Prints once per capture, at the first check after the recorder reports itself truncated.
  if (running.capNoted || !running.recorder->truncated()) return;
  running.capNoted = true;
  std::printf("Trace: %zu zone events recorded, the cap; later frames keep only their markers\n",
              running.recorder->eventCap());
}

// Stops recording, gives the hook back and writes the file.
void endCapture() {
  // Moving the capture out first makes traceCaptureRunning false at once, and keeps writeAtExit
  // from ending the same capture twice.
  std::unique_ptr<Capture> ending = std::move(capture);
  TraceRecorder* recorder = ending->recorder.get();
  if (recorder != nullptr) {
    // Detached before finish, so no zone event reaches the recorder after its end tick.
    profileManager.recorder = nullptr;
    recorder->finish(profileManager.clock.now());
    noteCap(*ending);
  }
  if (ending->hookThread != nullptr) stopExactProfiling(ending->hookThread);

  const uint64_t startTick = profileManager.clock.now();
  // A capture that ends before its first frame writes a recorder with no events, starting and
  // finishing at the current tick.
  TraceRecorder empty(nullptr, startTick, 0, 0);
  empty.finish(startTick);
  const bool written = writeTraceJson(recorder != nullptr ? *recorder : empty,
                                      {tickRate(), ending->framesRequested}, ending->file);
  // fclose can fail on data still buffered, so a failed close also reports the file as not
  // written.
  const bool closed = std::fclose(ending->file) == 0;
  if (written && closed) {
    std::printf("Trace: %zu frames, %zu zone events written to %s\n",
                recorder != nullptr ? recorder->frames().size() : 0, recorder != nullptr ? recorder->eventCount() : 0,
                ending->path.c_str());
  } else {
    std::printf("Trace: could not write %s\n", ending->path.c_str());
  }
  std::fflush(stdout);
}

void startRecording(Capture& starting, lua_State* L) {
  // A hook already installed, or sampling running, stays as it is, and hookThread stays null.
  if (!hookInstalled && !samplingActive()) {
    startExactProfiling(L);
    starting.hookThread = L;
  }
  starting.recorder = std::make_unique<TraceRecorder>(L, profileManager.clock.now(), profileManager.currentNode->depth);
  starting.recorder->countAllocations(&scriptAllocations);
  // From here, zones entered through profileManager are recorded.
  profileManager.recorder = starting.recorder.get();
}

// A run that ends inside a frame (os.exit) still writes what it has.
void writeAtExit() {
  if (capture != nullptr) endCapture();
}

}  // namespace

bool traceCaptureRunning() { return capture != nullptr; }

bool requestTraceCapture(uint64_t frames, const char* path) {
  // A frame count of 0 is refused, so a capture always has at least one frame to wait for.
  if (capture != nullptr || frames == 0) return false;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::printf("Trace: cannot open %s for writing: %s\n", path, std::strerror(errno));
    return false;
  }
  // The static makes this registration happen once per process, on the first request whose file
  // opened.
  static const bool exitHandlerSet = std::atexit(writeAtExit) == 0;
  (void)exitHandlerSet;
  capture = std::make_unique<Capture>();
  capture->path = path;
  capture->file = file;
  capture->framesRequested = frames;
  return true;
}

void requestTraceCaptureFromEnvironment() {
  const char* setting = std::getenv("STROBE_TRACE");
  if (setting == nullptr || *setting == '\0') return;
  std::string path = setting;
  uint64_t frames = kDefaultTraceFrames;
  // The last comma splits off the count, so "a,b.json,60" gives the path "a,b.json" and 60 frames.
  const size_t comma = path.rfind(',');
  if (comma != std::string::npos) {
    const std::string count = path.substr(comma + 1);
    path.resize(comma);
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(count.c_str(), &end, 10);
    // strtoull alone would accept "-5" (wrapping), " 7" or "12x"; requiring digits only rejects
    // these. errno catches overflow, and "0" fails the test of at least 1.
    const bool whole = !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
    if (whole && errno == 0 && parsed >= 1) {
      frames = parsed;
    } else {
      std::printf("STROBE_TRACE: '%s' is not a frame count of at least 1; capturing %llu frames\n", count.c_str(),
                  (unsigned long long)kDefaultTraceFrames);
    }
  }
  if (path.empty()) {
    std::printf("STROBE_TRACE names no file; no trace is captured\n");
    return;
  }
  if (capture != nullptr) {
    std::printf("STROBE_TRACE: the script already asked for a trace; that one is captured\n");
    return;
  }
  requestTraceCapture(frames, path.c_str());
}

void traceFrameBoundary(lua_State* L) {
  if (capture == nullptr) return;
  if (capture->recorder != nullptr) {
    noteCap(*capture);
    // With 3 frames requested, the fourth boundary sees 3 frames, writes the file and marks no
    // further frame.
    if (capture->recorder->frames().size() >= capture->framesRequested) {
      endCapture();
      return;
    }
  } else {
    // The first boundary after a request starts recording; the frame marked below is then its
    // first.
    startRecording(*capture, L);
  }
  capture->recorder->frameStarted(profileManager.clock.now(), scriptHeapBytes(L));
}

void finishTraceCapture() {
  if (capture != nullptr) endCapture();
}

bool traceCaptureOwnsHook() { return capture != nullptr && capture->hookThread != nullptr; }

void scriptTookHook() {
  // The script's later start or stop decides the hook, so endCapture must not stop it.
  if (capture != nullptr) capture->hookThread = nullptr;
}
