#include "profiler/overlay.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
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

// A rectangle, counter-clockwise on screen under the y-down projection like the
// quads of the batches, so back-face culling keeps it.
void rectangle(int left, int top, int right, int bottom) {
  glVertex2f(float(left), float(top));
  glVertex2f(float(left), float(bottom));
  glVertex2f(float(right), float(bottom));
  glVertex2f(float(right), float(top));
}

// Green within one 60 Hz frame, amber within two, red beyond.
void setBarColour(double seconds) {
  if (seconds <= kFrameGraphLineSeconds[0])
    glColor4f(0.3f, 0.8f, 0.3f, 1.0f);
  else if (seconds <= kFrameGraphLineSeconds[1])
    glColor4f(0.95f, 0.75f, 0.2f, 1.0f);
  else
    glColor4f(0.95f, 0.25f, 0.2f, 1.0f);
}

constexpr float kFrameGraphLineShade = 0.85f;
constexpr int kFrameGraphLabelGap = 6;

struct Box {
  int left, top, right, bottom;
};

// Blends a black box over what is drawn so far, then draws the frame graph on
// it: GL state is set for these alone (no texture, plain alpha blending even
// under SetAdditiveBlend) and put back afterwards. Drawn directly, not through
// the batches (whose zones would land in the profile the overlay shows), so it
// reaches GL before the text that goes over it.
void drawBackdropAndGraph(const Box& backdrop, const Box& graph, const FrameHistory& history,
                          const OverlayLayout& layout) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glColor4f(0.0f, 0.0f, 0.0f, kOverlayBackdropAlpha);
  rectangle(backdrop.left, backdrop.top, backdrop.right, backdrop.bottom);
  if (layout.graphHeight > 0) {
    // The newest frame at the right; a gap of one pixel between bars that are
    // wide enough to spare it.
    const int barWidth = layout.barPitch > 1 ? layout.barPitch - 1 : 1;
    const size_t bars = std::min(history.size(), size_t(layout.bars));
    for (size_t age = 0; age < bars; ++age) {
      const double seconds = history.completed(age).duration;
      const int left = graph.right - int(age + 1) * layout.barPitch;
      setBarColour(seconds);
      rectangle(left, graph.bottom - FrameBarHeight(seconds, layout.graphHeight), left + barWidth, graph.bottom);
    }
    // The reference lines go over the bars.
    glColor4f(kFrameGraphLineShade, kFrameGraphLineShade, kFrameGraphLineShade, 1.0f);
    for (const double seconds : kFrameGraphLineSeconds) {
      const int y = graph.bottom - FrameBarHeight(seconds, layout.graphHeight);
      rectangle(graph.left, y, graph.right, y + 1);
    }
  }
  glEnd();
  glPopAttrib();
}

std::string overlayText(const ProfileManager& manager, const FrameHistory& history, const OverlayLayout& layout) {
  std::string text = treeReportHead(manager, layout.shownNodes, layout.nameWidth);
  if (unavailableReason(manager) == nullptr && layout.hiddenNodes > 0)
    text += "\n... " + std::to_string(layout.hiddenNodes) + " more rows";
  text += '\n';
  text += WorstFrameRow(history, layout.columns);
  return text;
}

// "33.3 ms\n16.7 ms": the reference lines' times, the upper line's first.
const std::string& frameGraphLabels() {
  static const std::string labels = [] {
    char text[48];
    snprintf(text, sizeof text, "%.1f ms\n%.1f ms", kFrameGraphLineSeconds[1] * 1000.0,
             kFrameGraphLineSeconds[0] * 1000.0);
    return std::string(text);
  }();
  return labels;
}

// The frame number of the overlay's last update; 0 before the first.
uint64_t lastOverlayFrame = 0;

}  // namespace

OverlayLayout LayOutOverlay(const ProfileManager& manager, const Font& font, int viewWidth, int viewHeight) {
  OverlayLayout layout{};
  const int usableWidth = viewWidth - kOverlayLeft - kOverlayPadding;
  layout.columns = usableWidth / widestAdvance(font);
  layout.nameWidth = std::clamp(layout.columns - reportNumbersWidth, kOverlayMinNameWidth, reportNameWidth);
  layout.barPitch = std::clamp(usableWidth / int(kFrameHistoryLength), 1, kFrameGraphMaxPitch);
  layout.bars = std::clamp(usableWidth / layout.barPitch, 0, int(kFrameHistoryLength));

  // The header, the "more" line and the worst-frame row always show, whatever
  // the height; the graph takes what room is left below them, up to its full
  // height, and the tree rows what the graph leaves.
  const int lineHeight = std::max(font.lineHeight, 1);
  const int usableHeight = viewHeight - kOverlayTop - kOverlayPadding;
  layout.graphHeight = std::min(usableHeight - 3 * lineHeight - kFrameGraphGap, kFrameGraphHeight);
  if (layout.graphHeight < kFrameGraphMinHeight) layout.graphHeight = 0;
  const int textHeight = usableHeight - (layout.graphHeight > 0 ? layout.graphHeight + kFrameGraphGap : 0);
  const uint32_t treeLines = uint32_t(std::max(textHeight / lineHeight, 3)) - 1;
  const uint32_t nodes = manager.nodeCount;
  layout.shownNodes = nodes + 1 <= treeLines ? nodes : treeLines - 2;
  layout.hiddenNodes = nodes - layout.shownNodes;
  return layout;
}

int FrameBarHeight(double seconds, int graphHeight) {
  const double pixels = seconds / kFrameGraphTopSeconds * graphHeight + 0.5;
  if (!(pixels < graphHeight)) return graphHeight;  // a time that is not a number too
  return std::max(int(pixels), 1);
}

std::string WorstFrameRow(const FrameHistory& history, int columns) {
  const FrameRecord* worst = history.worstFrame();
  if (worst == nullptr) return std::string("worst frame: none yet").substr(0, size_t(std::max(columns, 0)));
  char milliseconds[32];
  snprintf(milliseconds, sizeof milliseconds, "%.1f ms", worst->duration * 1000.0);
  std::string row = std::string("worst frame ") + milliseconds;
  if (worst->heaviestZone != nullptr) row += std::string(": ") + worst->heaviestZone;
  if (row.size() > size_t(std::max(columns, 0))) row.resize(size_t(std::max(columns, 0)));
  return row;
}

std::string OverlayText(const ProfileManager& manager, const FrameHistory& history, const Font& font, int viewWidth,
                        int viewHeight) {
  return overlayText(manager, history, LayOutOverlay(manager, font, viewWidth, viewHeight));
}

void DrawProfileOverlay(const ProfileManager& manager, const FrameHistory& history, const Font& font, int viewWidth,
                        int viewHeight) {
  const OverlayLayout layout = LayOutOverlay(manager, font, viewWidth, viewHeight);
  TextMesh* mesh = MakeText(font, overlayText(manager, history, layout), -1);
  const int textBottom = kOverlayTop + mesh->height;
  const int graphTop = textBottom + kFrameGraphGap;
  const Box graph{kOverlayLeft, graphTop, kOverlayLeft + layout.bars * layout.barPitch,
                  graphTop + layout.graphHeight};
  // The reference lines' labels, right of the graph, one text line per line:
  // only where the lines lie a text line apart and the labels fit the view.
  TextMesh* labels = nullptr;
  const int upperLine = graph.bottom - FrameBarHeight(kFrameGraphLineSeconds[1], layout.graphHeight);
  const int lowerLine = graph.bottom - FrameBarHeight(kFrameGraphLineSeconds[0], layout.graphHeight);
  if (layout.graphHeight > 0 && lowerLine - upperLine >= font.lineHeight) {
    labels = MakeText(font, frameGraphLabels(), -1);
    if (graph.right + kFrameGraphLabelGap + labels->width + kOverlayPadding > viewWidth) {
      FreeTextMesh(labels);
      labels = nullptr;
    }
  }
  int right = kOverlayLeft + mesh->width;
  if (layout.graphHeight > 0) right = std::max(right, graph.right);
  if (labels != nullptr) right = std::max(right, graph.right + kFrameGraphLabelGap + labels->width);
  const int bottom = layout.graphHeight > 0 ? graph.bottom : textBottom;
  drawBackdropAndGraph({kOverlayLeft - kOverlayPadding, kOverlayTop - kOverlayPadding, right + kOverlayPadding,
                        bottom + kOverlayPadding},
                       graph, history, layout);
  DrawTextMesh(*mesh, kOverlayLeft, kOverlayTop, 1.0f, 1.0f, 1.0f, 1.0f);
  FreeTextMesh(mesh);
  if (labels != nullptr) {
    DrawTextMesh(*labels, graph.right + kFrameGraphLabelGap, upperLine - font.lineHeight / 2, kFrameGraphLineShade,
                 kFrameGraphLineShade, kFrameGraphLineShade, 1.0f);
    FreeTextMesh(labels);
  }
}

void RunProfilerOverlay() {
  PROFILE_ZONE(overlayZone, "ShowProfiling");
  ZoneGuard guard(overlayZone);
  // Updating first means the first overlay frame already shows the tree.
  profileManager.update();
  // The update folded the ticks since the overlay's last one: exactly the
  // running frame's (its script work and the swap before it) when that was in
  // the frame before; after a gap it holds many frames and names none.
  const uint64_t frame = frameHistory.framesBegun();
  if (lastOverlayFrame != 0 && frame == lastOverlayFrame + 1)
    frameHistory.noteHeaviestZone(heaviestZone(profileManager));
  lastOverlayFrame = frame;
  if (defaultFont == nullptr) return;
  // The viewport is the window's, or a bound render target's when the script
  // left one bound: the text goes where the frame's drawing goes.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  DrawProfileOverlay(profileManager, frameHistory, *defaultFont, viewport[2], viewport[3]);
}
