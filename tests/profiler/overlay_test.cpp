// The overlay step in a real GL context: it updates before it lays out the
// report, draws at (25, 25) in white over a dark backdrop, and draws nothing
// without a font. Its text: the rows that fit the view, the count of the rest,
// every column within the view's width.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gl_window.h"
#include "host_runner.h"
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
// as fit below it and a last line counting the rest. A shown row is the
// report's row with its name field cut to the overlay's width.
TEST_F(OverlayTextTest, ShowsTheRowsThatFitAndCountsTheRest) {
  const Font& font = MetricsOfDefaultFont();
  ASSERT_EQ(font.lineHeight, 23);
  enum Shape { Deep, Wide, Small };
  struct Case {
    Shape shape;
    int width, height;
    int nameWidth;
    size_t lines;  // that fit: (height - 25 - 4) / 23
    const char* moreLine;
  } cases[] = {
      {Deep, 800, 600, 25, 24, "... 59979 more rows"},
      {Wide, 800, 600, 25, 24, "... 59979 more rows"},
      {Deep, 1280, 1024, 40, 43, "... 59960 more rows"},
      {Wide, 320, 240, 12, 9, "... 59994 more rows"},
      {Small, 800, 600, 25, 24, nullptr},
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

    const std::vector<std::string> lines = LinesOf(OverlayText(manager, font, test.width, test.height));
    const std::vector<std::string> report = LinesOf(treeReportText(manager));
    const size_t rows = test.moreLine != nullptr ? test.lines - 1 : report.size();
    ASSERT_EQ(lines.size(), test.moreLine != nullptr ? test.lines : rows) << test.width << "x" << test.height;
    for (size_t row = 0; row < rows; ++row) {
      EXPECT_EQ(lines[row], report[row].substr(0, size_t(test.nameWidth)) + report[row].substr(40))
          << "row " << row << " in " << test.width << "x" << test.height;
    }
    if (test.moreLine != nullptr) {
      EXPECT_EQ(lines.back(), test.moreLine);
    }
  }
}

// Before any update the overlay text is the message alone.
TEST_F(OverlayTextTest, MessageStandsAlone) {
  EXPECT_EQ(OverlayText(manager, MetricsOfDefaultFont(), 800, 600), "!!! Profile data must first be updated !!!");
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

  const std::string text = OverlayText(manager, font, 800, 600);
  const std::vector<std::string> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 3u);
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

    const size_t lines = LinesOf(OverlayText(profileManager, *defaultFont, kTestWindowWidth, kTestWindowHeight)).size();
    const int bottom = kOverlayTop + int(lines) * defaultFont->lineHeight + kOverlayPadding;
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

}  // namespace
