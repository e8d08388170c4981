// The overlay step in a real GL context: it updates before it lays out the
// report, draws at (25, 25) in white over a dark backdrop, and draws nothing
// without a font. Its text: the rows that fit the view, the count of the rest,
// every column within the view's width, the worst-frame row. Its frame graph:
// bars of the right heights and colours, the reference lines in their places,
// each frame's heaviest zone noted only when the update folded that frame alone.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gl_window.h"
#include "graph_shade.h"
#include "host_runner.h"
#include "profiler/frame_history.h"
#include "profiler/overlay.h"
#include "profiler/profile_manager.h"
#include "profiler/profile_report.h"
#include "render/quad_pipe.h"
#include "render/texture.h"
#include "text/font_table.h"
#include "text/text_mesh.h"

namespace {

PROFILE_ZONE(someWork, "SomeWork");

// Lit pixels in the rows [top, bottom) of the test window.
int LitPixels(int top, int bottom, int left = 0) {
  int lit = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < kTestWindowWidth; ++x)
      if (PixelAt(x, y)[0] > 128) ++lit;
  return lit;
}

class OverlayTest : public GLWindowTest {
 protected:
  void TearDown() override {
    FreeFont(defaultFont);
    defaultFont = nullptr;
    frameHistory = FrameHistory{};
  }
};

TEST_F(OverlayTest, FirstFrameDrawsTheCallTreeAtItsPlace) {
  defaultFont = LoadFontFile(SourcePath("res/font/consolas-20.fnt").c_str(), SourcePath("res/font/").c_str());
  ASSERT_NE(defaultFont, nullptr);
  const int line = defaultFont->lineHeight;
  ASSERT_GT(line, 0);
  // A zone has run but nothing has updated yet: a report built before the
  // overlay's own update would be the one-line "must first be updated" message.
  profileManager.enterZone(someWork);
  profileManager.leaveZone();
  RunProfilerOverlay();

  EXPECT_EQ(LitPixels(0, 25), 0) << "nothing above y = 25";
  EXPECT_EQ(LitPixels(25, kTestWindowHeight, 0) - LitPixels(25, kTestWindowHeight, 25), 0) << "nothing left of x = 25";
  EXPECT_GT(LitPixels(25, 25 + line), 50) << "the header row";
  EXPECT_GT(LitPixels(25 + line, 25 + 2 * line), 50) << "a second row: the tree, not a one-line message";
  EXPECT_GT(LitPixels(25 + 2 * line, 25 + 3 * line), 50) << "the SomeWork row";
  // Texels are drawn in white.
  bool white = false;
  for (int y = 25; y < 25 + line && !white; ++y)
    for (int x = 25; x < kTestWindowWidth && !white; ++x) white = PixelAt(x, y) == Rgba{{255, 255, 255, 255}};
  EXPECT_TRUE(white);
}

TEST_F(OverlayTest, WithoutDefaultFontNothingIsDrawn) {
  ASSERT_EQ(defaultFont, nullptr);
  profileManager.enterZone(someWork);
  profileManager.leaveZone();
  RunProfilerOverlay();
  EXPECT_EQ(LitPixels(0, kTestWindowHeight), 0);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The shipped default font's metrics; its page is not loaded, so no GL is needed.
const Font& MetricsOfDefaultFont() {
  static const Font* font = LoadFontFile(SourcePath("res/font/consolas-20.fnt").c_str(), "",
                                         [](const std::string&) { return GLuint{1}; });
  return *font;
}

// Zone sites with names of their own, outliving the managers that use them.
struct NamedSites {
  explicit NamedSites(size_t count) : names(count), sites(count) {
    for (size_t i = 0; i < count; ++i) {
      names[i] = "Zone" + std::to_string(i);
      sites[i].zone.name = names[i].c_str();
    }
  }
  std::vector<std::string> names;
  std::vector<ZoneSite> sites;
};

class OverlayTextTest : public ::testing::Test {
 protected:
  void TearDown() override { manager.releaseNodes(); }
  NamedSites named{60000};
  ProfileManager manager;
};

// A deep recursion (as a tail-recursive script function makes), 60 000 zones
// side by side, and a small tree, in three view sizes: the header, as many rows
// as fit below it and a line counting the rest, then the worst-frame row; the
// frame graph below them takes 72 pixels and a gap of 4. A shown row is the
// report's row with its name field cut to the overlay's width.
TEST_F(OverlayTextTest, ShowsTheRowsThatFitAndCountsTheRest) {
  const Font& font = MetricsOfDefaultFont();
  ASSERT_EQ(font.lineHeight, 23);
  enum Shape { Deep, Wide, Small };
  struct Case {
    Shape shape;
    int width, height;
    int nameWidth;
    size_t lines;  // that fit: (height - 25 - 4 - 72 - 4) / 23, the worst-frame row included
    const char* moreLine;
  } cases[] = {
      {Deep, 800, 600, 25, 21, "... 59983 more rows"},
      {Wide, 800, 600, 25, 21, "... 59983 more rows"},
      {Deep, 1280, 1024, 40, 39, "... 59965 more rows"},
      {Wide, 320, 240, 12, 5, "... 59999 more rows"},
      {Small, 800, 600, 25, 21, nullptr},
  };
  for (const Case& test : cases) {
    manager.releaseNodes();
    manager.clear();
    const size_t zones = test.shape == Small ? 3 : 60000;
    for (size_t i = 0; i < zones; ++i) {
      manager.enterZone(named.sites[test.shape == Deep ? 0 : i]);
      if (test.shape != Deep) manager.leaveZone();
    }
    if (test.shape == Deep) {
      for (size_t i = 0; i < zones; ++i) manager.leaveZone();
    }
    manager.update();
    ASSERT_EQ(manager.nodeCount, zones + 1);

    const std::vector<std::string> lines = LinesOf(OverlayText(manager, FrameHistory{}, font, test.width, test.height));
    const std::vector<std::string> report = LinesOf(treeReportText(manager));
    const size_t rows = test.moreLine != nullptr ? test.lines - 2 : report.size();
    ASSERT_EQ(lines.size(), test.moreLine != nullptr ? test.lines : rows + 1) << test.width << "x" << test.height;
    for (size_t row = 0; row < rows; ++row) {
      EXPECT_EQ(lines[row], report[row].substr(0, size_t(test.nameWidth)) + report[row].substr(40))
          << "row " << row << " in " << test.width << "x" << test.height;
    }
    if (test.moreLine != nullptr) {
      EXPECT_EQ(lines[lines.size() - 2], test.moreLine);
    }
    EXPECT_EQ(lines.back(), "worst frame: none yet");
  }
}

// Where the graph goes in views of several sizes: its full 72 pixels where
// there is room below the three lines that always show, less in a short view,
// none below 12; bars of 4 pixels (3 and a gap), fewer pixels in a narrow view,
// fewer bars when even 1 pixel each is too wide.
TEST_F(OverlayTextTest, FrameGraphFitsTheView) {
  const Font& font = MetricsOfDefaultFont();
  struct Case {
    int width, height;
    int graphHeight, barPitch, bars;
  } cases[] = {
      {800, 600, 72, 4, 120},  {1280, 1024, 72, 4, 120}, {320, 240, 72, 2, 120},
      {800, 160, 58, 4, 120},  {800, 114, 12, 4, 120},   {800, 113, 0, 4, 120},
      {140, 600, 72, 1, 111},
  };
  for (const Case& test : cases) {
    const OverlayLayout layout = LayOutOverlay(manager, font, test.width, test.height);
    EXPECT_EQ(layout.graphHeight, test.graphHeight) << test.width << "x" << test.height;
    EXPECT_EQ(layout.barPitch, test.barPitch) << test.width << "x" << test.height;
    EXPECT_EQ(layout.bars, test.bars) << test.width << "x" << test.height;
  }
}

// The worst-frame row: the time with one decimal, the heaviest zone's name
// when one was noted, cut to the view's columns.
TEST(WorstFrameRow, NamesTimeAndZone) {
  FrameHistory history;
  EXPECT_EQ(WorstFrameRow(history, 64), "worst frame: none yet");
  history.beginFrame(5.0);
  history.beginFrame(5.0834);
  EXPECT_EQ(WorstFrameRow(history, 64), "worst frame 83.4 ms");
  history.noteHeaviestZone("@res/main.lua(12):step");
  history.beginFrame(5.2834);  // a 200 ms frame, with its zone
  EXPECT_EQ(WorstFrameRow(history, 64), "worst frame 200.0 ms: @res/main.lua(12):step");
  EXPECT_EQ(WorstFrameRow(history, 25), "worst frame 200.0 ms: @re");
  history.beginFrame(6.5);
  EXPECT_EQ(WorstFrameRow(history, 64), "worst frame 1216.6 ms")
      << "the newest frame counts even when it started more than a second ago";
}

// Before any update the message stands alone in the tree's place; the
// worst-frame row follows it.
TEST_F(OverlayTextTest, MessageStandsAlone) {
  EXPECT_EQ(OverlayText(manager, FrameHistory{}, MetricsOfDefaultFont(), 800, 600),
            "!!! Profile data must first be updated !!!\nworst frame: none yet");
}

// A 40-character name with figures far beyond their fields: in an 800-pixel
// view every column of the row, its last "%" included, lies within the window,
// which the report's full 79-character row would overrun.
TEST_F(OverlayTextTest, LongestRowFitsAn800PixelWindow) {
  const Font& font = MetricsOfDefaultFont();
  ZoneSite longName{"ACallTreeZoneWithANameOfFortyCharacters!"};
  ASSERT_EQ(std::string(longName.zone.name).size(), 40u);
  manager.enterZone(longName);
  manager.leaveZone();
  manager.update();
  ProfileNode* node = manager.rootNode.firstChild;
  node->data.calls.average = 8.31e11f;
  node->data.selfTime.average = 3e17f;
  node->data.childTime.average = 3e17f;
  manager.rootNode.data.childTime.average = 1e-3f;

  const std::string text = OverlayText(manager, FrameHistory{}, font, 800, 600);
  const std::vector<std::string> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "worst frame: none yet");
  EXPECT_EQ(lines[2].substr(0, 25), "  ACallTreeZoneWithANameO");
  EXPECT_EQ(lines[2].back(), '%') << lines[2];
  TextMesh* mesh = MakeText(font, text, -1);
  EXPECT_LE(kOverlayLeft + mesh->width + kOverlayPadding, 800) << lines[2];
  FreeTextMesh(mesh);

  const std::string fullRow = LinesOf(treeReportText(manager))[2];
  EXPECT_EQ(fullRow.substr(40), lines[2].substr(25)) << "the same figures, compacted alike";
  mesh = MakeText(font, fullRow, -1);
  EXPECT_GT(kOverlayLeft + mesh->width, 800) << "the full row would not fit";
  FreeTextMesh(mesh);
}

class OverlayBackdropTest : public OverlayTest {
 protected:
  // A white box over the whole window, drawn through the box batch as a
  // script's would be by the end of its frame.
  static void FillWindowWhite() {
    FillPipe(0, 1.0f, 1.0f, 1.0f, 1.0f, kTestWindowWidth / 2.0, kTestWindowHeight / 2.0, kTestWindowWidth,
             kTestWindowHeight, 0.0);
    FlushPipe();
  }
};

// Under the backdrop the white box is darkened to 40% but stays visible; the
// text over it stays white; below the backdrop the box is untouched. Also with
// additive blending left on by the script, which the backdrop must not inherit
// (a black box added to white changes nothing), nor change for what follows.
TEST_F(OverlayBackdropTest, DarkensWhatIsUnderItAndNothingElse) {
  defaultFont = LoadFontFile(SourcePath("res/font/consolas-20.fnt").c_str(), SourcePath("res/font/").c_str());
  ASSERT_NE(defaultFont, nullptr);
  for (const bool additive : {false, true}) {
    GLWindowTest::SetUp();
    profileManager.enterZone(someWork);
    profileManager.leaveZone();
    FillWindowWhite();
    SetAdditiveBlend(additive);
    RunProfilerOverlay();
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA) << "the script's blend mode stays";
    SetAdditiveBlend(false);

    const size_t lines =
        LinesOf(OverlayText(profileManager, frameHistory, *defaultFont, kTestWindowWidth, kTestWindowHeight)).size();
    const int graphHeight =
        LayOutOverlay(profileManager, *defaultFont, kTestWindowWidth, kTestWindowHeight).graphHeight;
    ASSERT_EQ(graphHeight, kFrameGraphHeight);
    const int bottom =
        kOverlayTop + int(lines) * defaultFont->lineHeight + kFrameGraphGap + graphHeight + kOverlayPadding;
    ASSERT_LT(bottom + 4, kTestWindowHeight) << "a small tree leaves room below";
    const int darkened = 102;  // 255 * (1 - 0.6)
    for (const auto& [x, y] : {std::pair{kOverlayLeft - 2, kOverlayTop - 2}, std::pair{kOverlayLeft - 2, bottom - 2},
                               std::pair{kTestWindowWidth - 1, kOverlayTop + 2}})
      EXPECT_NEAR(PixelAt(x, y)[1], darkened, 3) << x << "," << y << " additive " << additive;
    EXPECT_EQ(PixelAt(kOverlayLeft - kOverlayPadding - 2, 100)[1], 255) << "left of the backdrop";
    EXPECT_EQ(PixelAt(100, bottom + 2)[1], 255) << "below the backdrop";
    EXPECT_EQ(PixelAt(100, kOverlayTop - kOverlayPadding - 2)[1], 255) << "above the backdrop";
    // Over the backdrop: mostly the darkened box, and white text.
    int dark = 0, white = 0, all = 0;
    for (int y = kOverlayTop; y < bottom - kOverlayPadding; ++y)
      for (int x = kOverlayLeft; x < kTestWindowWidth; ++x) {
        const int green = PixelAt(x, y)[1];
        dark += std::abs(green - darkened) <= 3;
        white += green >= 250;
        ++all;
      }
    EXPECT_GT(dark, all * 3 / 4) << "additive " << additive;
    EXPECT_GT(white, 200) << "additive " << additive;
  }
}

Shade ShadeAt(int x, int y) {
  const Rgba pixel = PixelAt(x, y);
  return ShadeOfRgb(pixel[0], pixel[1], pixel[2]);
}

// Five frames of known length over a black picture: each bar as tall as its
// frame on the scale that puts 50 ms at the graph's top (the 60 ms frame cut
// there, a 1 ms frame still a pixel), coloured by band, the newest at the
// right; the reference lines 24 and 48 pixels up (16.7 and 33.3 ms) across the
// graph; the worst-frame row above it.
TEST_F(OverlayTest, FrameGraphBarsAndLines) {
  defaultFont = LoadFontFile(SourcePath("res/font/consolas-20.fnt").c_str(), SourcePath("res/font/").c_str());
  ASSERT_NE(defaultFont, nullptr);
  const double durations[] = {0.010, 0.020, 0.060, 0.001, 0.010};  // oldest first
  double now = 50.0;
  for (const double seconds : durations) {
    frameHistory.beginFrame(now);
    now += seconds;
  }
  frameHistory.beginFrame(now);
  profileManager.enterZone(someWork);
  profileManager.leaveZone();
  RunProfilerOverlay();

  const OverlayLayout layout = LayOutOverlay(profileManager, *defaultFont, kTestWindowWidth, kTestWindowHeight);
  ASSERT_EQ(layout.graphHeight, 72);
  ASSERT_EQ(layout.barPitch, 2);
  const std::vector<std::string> lines =
      LinesOf(OverlayText(profileManager, frameHistory, *defaultFont, kTestWindowWidth, kTestWindowHeight));
  EXPECT_EQ(lines.back(), "worst frame 60.0 ms");
  const int line = defaultFont->lineHeight;
  const int textBottom = kOverlayTop + int(lines.size()) * line;
  EXPECT_GT(LitPixels(textBottom - line, textBottom), 50) << "the worst-frame row is drawn";
  const int graphBottom = textBottom + kFrameGraphGap + 72;
  const int graphRight = kOverlayLeft + 120 * 2;

  struct Bar {
    int height;
    Shade shade;
  } bars[] = {{14, Shade::Green}, {1, Shade::Green}, {72, Shade::Red}, {29, Shade::Amber}, {14, Shade::Green}};
  for (size_t age = 0; age < std::size(bars); ++age) {
    const int x = graphRight - int(age + 1) * 2;
    int top = graphBottom;
    for (int y = graphBottom - 1; y >= graphBottom - 80; --y)
      if (ShadeAt(x, y) == bars[age].shade) top = y;
    EXPECT_EQ(graphBottom - top, bars[age].height) << "bar of age " << age;
    EXPECT_EQ(ShadeAt(x, graphBottom - 1), bars[age].shade) << "bar of age " << age << " stands on the bottom";
    EXPECT_EQ(ShadeAt(x, graphBottom), Shade::Black) << "below the graph";
    EXPECT_EQ(ShadeAt(x + 1, graphBottom - 1), Shade::Black) << "the gap after the bar of age " << age;
  }
  // Left of the oldest bar the graph holds only the two lines.
  for (const int x : {kOverlayLeft, graphRight - 7 * 2}) {
    for (int y = graphBottom - 72; y < graphBottom; ++y) {
      const bool onLine = y == graphBottom - 24 || y == graphBottom - 48;
      EXPECT_EQ(ShadeAt(x, y), onLine ? Shade::Line : Shade::Black) << x << "," << y;
    }
  }
  EXPECT_EQ(ShadeAt(graphRight - 1, graphBottom - 24), Shade::Line) << "the line reaches the newest bar";
  EXPECT_EQ(ShadeAt(graphRight, graphBottom - 24), Shade::Black) << "and ends there";
}

// The overlay names a frame's heaviest zone only when its update folded that
// frame alone: not in its first frame, nor in a frame after one without it.
TEST_F(OverlayTest, NotesTheHeaviestZoneOfFramesItFoldedAlone) {
  // Static: the process's profiler keeps the zone in its list after the test.
  PROFILE_ZONE(busy, "BusyWork");
  const auto frame = [&](double start, bool overlay) {
    frameHistory.beginFrame(start);
    profileManager.enterZone(busy);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (std::chrono::steady_clock::now() < until) {
    }
    profileManager.leaveZone();
    if (overlay) RunProfilerOverlay();
  };
  frame(1.0, true);   // the overlay's first frame: its update holds all before
  frame(1.1, true);   // alone
  frame(1.2, false);  // no overlay
  frame(1.3, true);   // its update holds this frame and the one before
  frame(1.4, true);   // alone
  frameHistory.beginFrame(1.5);
  const char* const expected[] = {"BusyWork", nullptr, nullptr, "BusyWork", nullptr};  // newest first
  ASSERT_EQ(frameHistory.size(), std::size(expected));
  for (size_t age = 0; age < std::size(expected); ++age)
    EXPECT_STREQ(frameHistory.completed(age).heaviestZone, expected[age]) << "age " << age;
}

}  // namespace
