// Image files made by ImageMagick and the Python imaging library (PIL), made
// by image_files.py: the textures the host makes of them hold exactly what
// PIL decodes, and the files the decoder refuses give their reasons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host_runner.h"
#include "render/texture.h"
#include "render_test_support.h"

namespace {

const char kPython[] = "/usr/bin/python3";

std::string Script() { return SourcePath("tests/render/image_files.py"); }

std::string ScratchDirectory() {
  return std::filesystem::temp_directory_path() / ("strobe-image-files-" + std::to_string(getpid()));
}

// The image file of `kind` (see image_files.py), made once for all tests.
std::string ImagePath(const std::string& kind) { return ScratchDirectory() + "/" + kind; }

// What PIL decoded from the file of `kind`, as RGBA; empty when it refused it.
TextureInfo DecodedByPil(const std::string& kind) {
  TextureInfo picture;
  FILE* file = std::fopen((ImagePath(kind) + ".rgba").c_str(), "rb");
  if (file == nullptr) return picture;
  if (std::fscanf(file, "%d %d", &picture.width, &picture.height) == 2 && std::fgetc(file) == '\n') {
    picture.texels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    if (std::fread(picture.texels.data(), 1, picture.texels.size(), file) != picture.texels.size())
      picture.texels.clear();
  }
  std::fclose(file);
  return picture;
}

// The first texel that differs, or an empty string.
std::string FirstDifference(const TextureInfo& actual, const TextureInfo& expected) {
  if (actual.width != expected.width || actual.height != expected.height)
    return "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + " x " + std::to_string(expected.height);
  int differing = 0;
  std::string first;
  for (size_t i = 0; i < expected.texels.size(); i += 4) {
    const Rgba got = {actual.texels[i], actual.texels[i + 1], actual.texels[i + 2], actual.texels[i + 3]};
    const Rgba want = {expected.texels[i], expected.texels[i + 1], expected.texels[i + 2], expected.texels[i + 3]};
    if (got == want) continue;
    if (differing++ == 0) {
      const int x = static_cast<int>(i / 4) % expected.width, y = static_cast<int>(i / 4) / expected.width;
      first = "texel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Show(got) + ", expected " +
              Show(want);
    }
  }
  return differing == 0 ? "" : first + " (" + std::to_string(differing) + " texels differ)";
}

class ImageFiles : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(ScratchDirectory());
    const std::string command = std::string(kPython) + " " + Script() + " " + ScratchDirectory();
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(ScratchDirectory()); }
  static bool made_;
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(made_) << "image_files.py failed; it needs python3-pil and imagemagick (tools/setup.sh)";
  }

  // Loads the file into a texture and reads it back.
  TextureInfo LoadAndRead(const std::string& path) {
    std::string output;
    const GLuint name = LoadCapturing(path, output);
    EXPECT_NE(name, 0u) << output;
    EXPECT_EQ(output, "");
    if (name == 0) return {};
    TextureInfo texture = ReadTexture(name);
    glDeleteTextures(1, &name);
    return texture;
  }
};

bool ImageFiles::made_ = false;

TEST_F(ImageFiles, TexturesHoldWhatPilDecodes) {
  const char* const kinds[] = {
      // Colour tables: OS/2 1.x ones the decoder read four entries short,
      // Windows ones, and a table shorter than the pixels' bit depth allows.
      "os2_8bit", "os2_4bit", "os2_1bit", "windows_8bit", "windows_4bit", "pil_short_table",
      // True colour: a 32-bit BI_RGB pixel's fourth byte is padding.
      "os2_24bit", "windows_24bit", "bi_rgb_32bit", "bitfields_32bit_alpha",
      // TGAs stored right to left, top-down and bottom-up, raw and RLE.
      "tga", "tga_right_to_left", "tga_right_to_left_bottom_up", "tga_right_to_left_rle", "tga_right_to_left_alpha",
      "png_grey_alpha", "gif", "png_wrong_crc"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const TextureInfo expected = DecodedByPil(kind);
    ASSERT_FALSE(expected.texels.empty()) << "PIL could not decode " << kind;
    EXPECT_EQ(FirstDifference(LoadAndRead(ImagePath(kind)), expected), "");
  }
}

// A pixel value beyond the file's colour table has no colour in the file: it
// shows opaque black (PIL shows a grey of its own), the others their table's
// colour.
TEST_F(ImageFiles, PixelsBeyondTheColourTableAreBlack) {
  struct Case {
    const char* kind;
    std::vector<int> beyond;  // texels, top row first
  };
  const Case cases[] = {
      {"index_beyond_table", {2 * 5 + 2}},  // the file's first row is the bottom one
      {"png_index_beyond_table", {2, 3, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TextureInfo expected = DecodedByPil(c.kind);
    ASSERT_FALSE(expected.texels.empty());
    for (int texel : c.beyond) {
      ASSERT_EQ(expected.texels[texel * 4], expected.texels[texel * 4 + 2]) << "PIL's grey at texel " << texel;
      std::fill_n(expected.texels.begin() + texel * 4, 3, 0);
    }
    EXPECT_EQ(FirstDifference(LoadAndRead(ImagePath(c.kind)), expected), "");
  }
}

// The rows a truncated file lacks are zeros, not what the decoder's memory
// held before: here the rows of a whole file of the same size decoded just
// before.
TEST_F(ImageFiles, TruncatedTgaShowsItsMissingRowsBlack) {
  const std::string whole = ImagePath("tga_opaque");
  const std::string truncated = ImagePath("truncated_tga");
  const TextureInfo expected = DecodedByPil("truncated_tga");
  ASSERT_FALSE(expected.texels.empty());
  ASSERT_EQ(expected.texels[0], 0) << "the top row is missing from the file";
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_FALSE(LoadAndRead(whole).texels.empty());
    EXPECT_EQ(FirstDifference(LoadAndRead(truncated), expected), "");
  }
}

// The kinds the decoder refuses, through the real host: LoadImage prints the
// reason and returns 0.
TEST_F(ImageFiles, RefusedFilesGiveTheirReasonInTheHost) {
  struct Case {
    const char* kind;
    const char* reason;
  };
  const Case cases[] = {
      {"bmp_rle8", "BMP RLE"},
      {"bmp_rle4", "BMP RLE"},
      {"os2_v2", "unknown image type"},
      {"table_before_24bit", "bad offset"},
      {"gap_before_24bit", "bad offset"},
      {"gif_without_colour_table", "missing color table"},
      {"jpeg_stray_bytes", "expected marker"},
      {"jpeg_unknown_marker", "unknown marker"},
  };
  HostRunOptions options;
  std::string script = "OpenWindow(64, 48)\n";
  std::string expected;
  for (const Case& c : cases) {
    options.copies[std::string("res/") + c.kind] = ImagePath(c.kind);
    script += std::string("print(LoadImage('res/") + c.kind + "'))\n";
    expected += std::string("Image loading error: ") + c.reason + "\n0\n";
  }
  script += "os.exit(0)\n";
  const HostRunResult run = RunHost(script, options);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
