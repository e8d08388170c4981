#pragma once
// The on-screen profile: once per frame while showProfiling is set, update the
// statistics and draw the head of the call tree in the default font at
// (25, 25), in white, over a dark translucent backdrop.
//
// Only the rows that fit the view are laid out; when the tree has more, the
// last line that fits says how many more rows there are. The name field is
// narrowed (down to kOverlayMinNameWidth) so that the rows' other columns fit
// the view's width.
#include <cstdint>
#include <string>

#include "profiler/profile_manager.h"
#include "text/font.h"

constexpr int kOverlayLeft = 25;
constexpr int kOverlayTop = 25;
// The backdrop reaches this far beyond the text on every side.
constexpr int kOverlayPadding = 4;
constexpr float kOverlayBackdropAlpha = 0.6f;
constexpr int kOverlayMinNameWidth = 12;

// The lines of the view `viewWidth` x `viewHeight` pixels that the overlay fills.
struct OverlayLayout {
  int nameWidth;         // characters of the rows' name field, at most 40
  uint32_t shownNodes;   // tree rows shown below the header
  uint32_t hiddenNodes;  // tree rows after them, counted in the "more" line
};

OverlayLayout LayOutOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight);

// The text the overlay draws: the header and the rows that fit, then
// "... N more rows" when some do not; or the message given instead of a report.
std::string OverlayText(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight);

// Draws the backdrop and the overlay text at once, without updating.
void DrawProfileOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight);

// The frame loop's overlay step on the process's profiler, in the size of the
// current viewport. Updates even when there is no default font to draw with.
void RunProfilerOverlay();
