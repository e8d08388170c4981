#include "profiler/overlay.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "profiler/profile_report.h"
#include "text/font_table.h"
#include "text/text_mesh.h"

namespace {

// The widest advance among the printable characters: a row of n characters is
// at most n times that wide (kerning aside, which a monospaced face lacks).
int widestAdvance(const Font& font) {
  int widest = 1;
  for (int code = ' '; code <= '~'; ++code)
    if (const Glyph* glyph = FindGlyph(font, char(code))) widest = std::max(widest, glyph->xadvance);
  return widest;
}

// Blends a black box over what is drawn so far: GL state is set for the box
// alone (no texture, plain alpha blending even under SetAdditiveBlend) and put
// back afterwards. Drawn directly, not through the QuadPipe, so it reaches GL
// before the text that goes over it.
void drawBackdrop(int left, int top, int right, int bottom) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, kOverlayBackdropAlpha);
  // Counter-clockwise on screen under the y-down projection, like the quads of
  // the batches, so back-face culling keeps it.
  glBegin(GL_QUADS);
  glVertex2f(float(left), float(top));
  glVertex2f(float(left), float(bottom));
  glVertex2f(float(right), float(bottom));
  glVertex2f(float(right), float(top));
  glEnd();
  glPopAttrib();
}

}  // namespace

OverlayLayout LayOutOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight) {
  OverlayLayout layout{};
  const int columns = (viewWidth - kOverlayLeft - kOverlayPadding) / widestAdvance(font);
  layout.nameWidth = std::clamp(columns - reportNumbersWidth, kOverlayMinNameWidth, reportNameWidth);

  // The header and the "more" line always show, whatever the height.
  const int lineHeight = std::max(font.lineHeight, 1);
  const uint32_t lines = uint32_t(std::max((viewHeight - kOverlayTop - kOverlayPadding) / lineHeight, 2));
  const uint32_t nodes = manager.nodeCount;
  layout.shownNodes = nodes + 1 <= lines ? nodes : lines - 2;
  layout.hiddenNodes = nodes - layout.shownNodes;
  return layout;
}

std::string OverlayText(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight) {
  const OverlayLayout layout = LayOutOverlay(manager, font, viewWidth, viewHeight);
  std::string text = treeReportHead(manager, layout.shownNodes, layout.nameWidth);
  if (unavailableReason(manager) == nullptr && layout.hiddenNodes > 0)
    text += "\n... " + std::to_string(layout.hiddenNodes) + " more rows";
  return text;
}

void DrawProfileOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight) {
  TextMesh* mesh = MakeText(font, OverlayText(manager, font, viewWidth, viewHeight), -1);
  drawBackdrop(kOverlayLeft - kOverlayPadding, kOverlayTop - kOverlayPadding,
               kOverlayLeft + mesh->width + kOverlayPadding, kOverlayTop + mesh->height + kOverlayPadding);
  DrawTextMesh(*mesh, kOverlayLeft, kOverlayTop, 1.0f, 1.0f, 1.0f, 1.0f);
  FreeTextMesh(mesh);
}

void RunProfilerOverlay() {
  PROFILE_ZONE(overlayZone, "ShowProfiling");
  ZoneGuard guard(overlayZone);
  // Updating first means the first overlay frame already shows the tree.
  profileManager.update();
  if (defaultFont == nullptr) return;
  // The viewport is the window's, or a bound render target's when the script
  // left one bound: the text goes where the frame's drawing goes.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  DrawProfileOverlay(profileManager, *defaultFont, viewport[2], viewport[3]);
}
