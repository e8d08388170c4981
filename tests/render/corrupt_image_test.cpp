// Image files that once got past the decoders' checks (found by fuzzing):
// each is refused with a printable reason instead of a write past a table, an
// image of no pixels or the file's own bytes as the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "render/jpeg_check.h"
#include "render/texture.h"

namespace {

std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(TEST_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A DHT segment whose 16 code counts start with `first` and `second`.
std::string HuffmanSegment(unsigned char first, unsigned char second) {
  const size_t codes = size_t{first} + second;
  const size_t length = 2 + 17 + codes;
  std::string segment = {'\xFF', '\xC4', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0'};
  segment += static_cast<char>(first);
  segment += static_cast<char>(second);
  segment += std::string(14 + codes, '\0');
  return segment;
}

// The progressive fixture with the counts of its first table after a scan raised past 256.
std::string ProgressiveWithBadTableBetweenScans() {
  std::string jpeg = ReadFixture("progressive.jpg");
  const size_t scan = jpeg.find("\xFF\xDA");
  const size_t table = jpeg.find("\xFF\xC4", scan);
  EXPECT_NE(table, std::string::npos);
  jpeg[table + 5] = '\xFF';
  jpeg[table + 6] = '\xFF';
  return jpeg;
}

// A 1 x 1 RGB PNG header followed by one empty chunk of the given type (CRCs
// are not checked by the decoder).
std::string PngWithChunk(const std::string& type) {
  const std::string ihdr("\0\0\0\x0DIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\0\0\0\0", 25);
  return std::string("\x89PNG\r\n\x1A\n", 8) + ihdr + std::string(4, '\0') + type + std::string(4, '\0');
}

// A paletted BMP: `headerSize` 12 (OS/2 1.x) or 40 (Windows), the pixels at
// `offset`, `table` bytes of colour table and `pixels` bytes after it.
std::string PalettedBmp(uint32_t headerSize, uint32_t bitsPerPixel, uint32_t offset, size_t table,
                        size_t pixels) {
  std::string bmp = "BM";
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0, 4);
  put(0, 4);
  put(offset, 4);
  put(headerSize, 4);
  const int side = headerSize == 12 ? 2 : 4;
  put(4, side);  // width
  put(2, side);  // height
  put(1, 2);     // planes
  put(bitsPerPixel, 2);
  if (headerSize == 40) bmp += std::string(24, '\0');
  return bmp + std::string(table, '\x40') + std::string(pixels, '\x01');
}

struct Case {
  const char* name;
  std::string bytes;
  const char* failure;  // nullptr: decodes
};

TEST(CorruptImageTest, DecodeRefusesBrokenFilesAndKeepsGoodOnes) {
  const std::string psdZeroHeight =
      std::string("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\0\0\0\0\2\0\x08\0\3", 26) + std::string(12, '\0') +
      std::string(2, '\0');
  const Case cases[] = {
      {"jpeg_bad_table.jpg",
       std::string("\xFF\xD8", 2) + HuffmanSegment(255, 255) + std::string("\xFF\xD9", 2), "bad DHT header"},
      {"jpeg_fill_then_bad_table.jpg",
       std::string("\xFF\xFF\xD8\xFF\xFF", 5) + HuffmanSegment(200, 57).substr(1), "bad DHT header"},
      {"progressive_bad_table.jpg", ProgressiveWithBadTableBetweenScans(), "bad DHT header"},
      {"progressive.jpg", ReadFixture("progressive.jpg"), nullptr},
      {"rgb.jpg", ReadFixture("rgb.jpg"), nullptr},
      {"psd_zero_height.psd", psdZeroHeight, "0-pixel image"},
      // The reason quotes the chunk's bytes: never raw control bytes, never empty.
      {"png_unknown_chunk.png", PngWithChunk("ABcd"), "ABcd PNG chunk not known"},
      {"png_escape_chunk.png", PngWithChunk("\x1B[AJ"), "?[AJ PNG chunk not known"},
      {"png_high_byte_chunk.png", PngWithChunk("\x80\xFFXY"), "??XY PNG chunk not known"},
      {"png_nul_chunk.png", PngWithChunk(std::string(4, '\0')), "unknown failure"},
      // Colour tables of no entries or pixels inside the headers: the decoder
      // used to take every colour from memory it never wrote.
      {"os2_no_table.bmp", PalettedBmp(12, 1, 26, 0, 8), "invalid"},
      {"os2_offset_in_header.bmp", PalettedBmp(12, 8, 20, 0, 8), "invalid"},
      {"bmp_offset_in_header.bmp", PalettedBmp(40, 8, 30, 0, 8), "invalid"},
      {"bmp_table_of_300.bmp", PalettedBmp(40, 8, 54 + 300 * 4, 300 * 4, 8), "invalid"},
      {"os2_one_entry.bmp", PalettedBmp(12, 8, 29, 3, 8), nullptr},
      {"os2_cut_in_table.bmp", PalettedBmp(12, 8, 26 + 768, 100, 0), nullptr},
      {"bmp_rle_paletted.bmp", [] {
         std::string bmp = PalettedBmp(40, 8, 54 + 16, 16, 8);
         bmp[30] = 1;  // BI_RLE8
         return bmp;
       }(), "BMP RLE"},
  };
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "strobe-corrupt-image-test";
  std::filesystem::create_directories(directory);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (directory / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    DecodedImage image = DecodeImageFile(path.c_str());
    if (c.failure == nullptr) {
      EXPECT_NE(image.pixels, nullptr) << image.failure;
      EXPECT_GT(image.width, 0);
      EXPECT_GT(image.height, 0);
    } else {
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(image.failure, c.failure);
      EXPECT_EQ(image.width, 0);
      EXPECT_EQ(image.height, 0);
    }
    FreeDecodedImage(image);
  }
  std::filesystem::remove_all(directory);
}

TEST(CorruptImageTest, HuffmanCheckCountsEveryTableOfASegment) {
  // Two tables in one segment: 256 codes each fit, 257 in the second do not.
  auto twoTables = [](unsigned char secondTableCount) {
    std::string tables;
    for (const size_t count : {size_t{256}, size_t{secondTableCount} + 128}) {
      tables += '\0';
      tables += static_cast<char>(128);
      tables += static_cast<char>(count - 128);
      tables += std::string(14 + count, '\0');
    }
    const size_t length = 2 + tables.size();
    return std::string("\xFF\xD8\xFF\xC4", 4) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + tables;
  };
  const std::string fits = twoTables(128);
  const std::string tooMany = twoTables(129);
  EXPECT_TRUE(JpegHuffmanTablesFit(reinterpret_cast<const unsigned char*>(fits.data()), fits.size()));
  EXPECT_FALSE(JpegHuffmanTablesFit(reinterpret_cast<const unsigned char*>(tooMany.data()), tooMany.size()));
  // Not a JPEG: never refused.
  const std::string png = "\x89PNG\xFF\xC4\x00\x20\x00\xFF\xFF";
  EXPECT_TRUE(JpegHuffmanTablesFit(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
}

}  // namespace
