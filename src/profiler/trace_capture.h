#pragma once
// A trace capture's course: asked for by a script (profiler.capture) or by the
// environment (STROBE_TRACE=file.json[,frames]), it starts at the next frame
// boundary, records the zones of the requested number of frames (TraceRecorder)
// with the script hook on, and writes the file (trace_json.h) at the boundary
// after its last frame, or at the end of the run when that comes first (the
// window closed, or os.exit). Only one capture runs at a time.
//
// The hook: a capture that finds it off turns it on for its frames, as
// profiler.start would, and off again at its end, unless the script called
// profiler.start or profiler.stop meanwhile (the script's choice then stands).
// While the script samples, a capture records the host's zones only: sampled
// functions are estimated, never entered.
#include <cstdint>

extern "C" {
#include <lua.h>
}

// Frames captured when STROBE_TRACE names no count.
constexpr uint64_t kDefaultTraceFrames = 300;

// Whether a capture is waiting for its first frame or recording.
bool traceCaptureRunning();

// Asks for a capture of the next `frames` frames (at least 1) into `path`. The
// file is opened (and emptied) now; when it cannot be, a line says why and
// nothing is captured. False then, or when a capture is already running.
bool requestTraceCapture(uint64_t frames, const char* path);

// Reads STROBE_TRACE: "file.json" for kDefaultTraceFrames frames,
// "file.json,N" for N. A count that is not a whole number of at least 1 is
// reported and the default is used.
void requestTraceCaptureFromEnvironment();

// Called by the frame loop before each frame, outside every zone, on the main
// thread `L`: ends a capture whose frames are done and writes it, starts one
// that was asked for, and marks the frame.
void traceFrameBoundary(lua_State* L);

// Called at the end of the run: writes a capture that is still running.
void finishTraceCapture();

// Whether the running capture turned the exact hook on for itself.
bool traceCaptureOwnsHook();

// The script called profiler.start or profiler.stop: the hook is its own from
// now on.
void scriptTookHook();
