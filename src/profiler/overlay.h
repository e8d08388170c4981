#pragma once
// The on-screen profile: once per frame while showProfiling is set, update the
// statistics and draw the head of the call tree in the default font at
// (25, 25), in white, over a dark translucent backdrop; below the rows, a row
// naming the worst frame of the last second and a graph of the last frames'
// durations.
//
// Only the rows that fit the view are laid out; when the tree has more, the
// last line that fits says how many more rows there are. The name field is
// narrowed (down to kOverlayMinNameWidth) so that the rows' other columns fit
// the view's width.
#include <cstdint>
#include <string>

#include "profiler/frame_history.h"
#include "profiler/profile_manager.h"
#include "text/font.h"

constexpr int kOverlayLeft = 25;
constexpr int kOverlayTop = 25;
// The backdrop reaches this far beyond the text on every side.
constexpr int kOverlayPadding = 4;
constexpr float kOverlayBackdropAlpha = 0.6f;
constexpr int kOverlayMinNameWidth = 12;

// The frame-time graph: one bar per completed frame, the newest at the right,
// on a fixed scale whose top is kFrameGraphTopSeconds (taller frames are cut
// there; the worst-frame row gives their time). In a short view the graph
// shrinks, scale and all, down to kFrameGraphMinHeight, and below that it is
// left out.
constexpr int kFrameGraphHeight = 72;
constexpr int kFrameGraphMinHeight = 12;
constexpr double kFrameGraphTopSeconds = 0.05;
constexpr int kFrameGraphGap = 4;       // between the text and the graph
constexpr int kFrameGraphMaxPitch = 4;  // pixels per bar, the gap after it included
// The reference lines: one and two frames of a 60 Hz display.
constexpr double kFrameGraphLineSeconds[] = {1.0 / 60.0, 1.0 / 30.0};

// The lines of the view `viewWidth` x `viewHeight` pixels that the overlay fills.
struct OverlayLayout {
  int nameWidth;         // characters of the rows' name field, at most 40
  uint32_t shownNodes;   // tree rows shown below the header
  uint32_t hiddenNodes;  // tree rows after them, counted in the "more" line
  int columns;           // characters that fit the view's width
  int graphHeight;       // pixels; 0 when the view has no room for the graph
  int barPitch;          // pixels from one bar to the next
  int bars;              // bars that fit the view's width
};

OverlayLayout LayOutOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight);

// Pixels of a bar for a frame of `seconds` in a graph `graphHeight` tall: at
// least 1, at most the graph's height; also where a reference line lies above
// the graph's bottom.
int FrameBarHeight(double seconds, int graphHeight);

// "worst frame 83.4 ms: <the name of its heaviest zone>" for the worst frame
// of the last second (without the name when no update folded exactly that
// frame), or "worst frame: none yet"; cut to `columns` characters.
std::string WorstFrameRow(const FrameHistory& history, int columns);

// The text the overlay draws: the header and the rows that fit, then
// "... N more rows" when some do not, or the message given instead of a
// report; then the worst-frame row.
std::string OverlayText(const ProfileManager& manager, const FrameHistory& history, const Font& font, int viewWidth,
                        int viewHeight);

// Draws the backdrop, the frame graph and the overlay text at once, without
// updating.
void DrawProfileOverlay(const ProfileManager& manager, const FrameHistory& history, const Font& font, int viewWidth,
                        int viewHeight);

// The frame loop's overlay step on the process's profiler and frame history, in
// the size of the current viewport. Updates even when there is no default font
// to draw with, and names the running frame's heaviest zone when the update
// folded that frame alone (the overlay also ran in the frame before).
void RunProfilerOverlay();
