#include "render/texture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include <stb/stb_image.h>

#include "render/asset_reload.h"
#include "render/flush.h"
#include "render/image_corrections.h"
#include "render/jpeg_check.h"
#include "window/window.h"

static_assert(kMaxImageDimension == 8192, "keep STBI_MAX_DIMENSIONS in stb_image_impl.c in step");

namespace {

// Closes the file on every path.
struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// stb_image names an unknown PNG chunk by its four bytes from the file, which
// may be control characters, or a NUL that leaves no text at all.
std::string PrintableReason(const char* reason) {
  std::string text = reason ? reason : "";
  for (char& c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return text.empty() ? "unknown failure" : text;
}

// A paletted BMP within the size limit: headers, a table of 256 entries and
// one byte per pixel at most. Anything after that is never read.
constexpr size_t kMaxPalettedBmpFile =
    14 + 124 + 256 * 4 + static_cast<size_t>(kMaxImageDimension) * kMaxImageDimension;

// What a PNG's colour table may grow by.
constexpr size_t kFullPngTable = 256 * 3;

std::vector<unsigned char> ReadUpTo(FILE* file, size_t limit) {
  std::vector<unsigned char> contents;
  unsigned char chunk[65536];
  size_t got = 0;
  while (contents.size() < limit && (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    contents.insert(contents.end(), chunk, chunk + std::min(got, limit - contents.size()));
  return contents;
}

}  // namespace

DecodedImage DecodeImageFile(const char* path) {
  DecodedImage image;
  FileCloser file{std::fopen(path, "rb")};
  if (!file.file) {
    image.failure = "can't fopen";
    return image;
  }
  // Bytes past the end of a shorter file stay zero.
  unsigned char header[kImageHeaderSize] = {};
  [[maybe_unused]] const size_t headerBytes = std::fread(header, 1, sizeof(header), file.file);
  std::rewind(file.file);
  if (!JpegHuffmanTablesFit(file.file)) {
    image.failure = "bad DHT header";
    return image;
  }
  // The header is checked first so an oversized image is refused before any
  // decoder allocates for it, whatever the format.
  int width = 0, height = 0, components = 0;
  if (stbi_info_from_file(file.file, &width, &height, &components) &&
      (width > kMaxImageDimension || height > kMaxImageDimension)) {
    image.failure = "image too large";
    return image;
  }
  // Files with a colour table are decoded from a copy with a full table.
  std::vector<unsigned char> corrected;
  if (IsPalettedBmp(header)) corrected = BmpWithFullColourTable(ReadUpTo(file.file, kMaxPalettedBmpFile));
  if (IsPalettedPng(header)) corrected = PngWithFullColourTable(ReadUpTo(file.file, INT_MAX - kFullPngTable));
  if (corrected.empty()) {
    image.pixels = stbi_load_from_file(file.file, &image.width, &image.height, &components, 4);
  } else {
    image.pixels = stbi_load_from_memory(corrected.data(), static_cast<int>(corrected.size()), &image.width,
                                         &image.height, &components, 4);
  }
  // The PSD decoder hands out images of no pixels; the others refuse them.
  if (image.pixels && (image.width <= 0 || image.height <= 0)) {
    FreeDecodedImage(image);
    image.width = image.height = 0;
    image.failure = "0-pixel image";
    return image;
  }
  if (!image.pixels) {
    image.failure = PrintableReason(stbi_failure_reason());
    // Some decoders refuse an oversized header before the check above sees it.
    if (image.failure == "too large") image.failure = "image too large";
    image.width = image.height = 0;
    return image;
  }
  MirrorRightToLeftTga(header, image.pixels, image.width, image.height);
  MakeBmpPaddingOpaque(header, image.pixels, image.width, image.height);
  return image;
}

void FreeDecodedImage(DecodedImage& image) {
  stbi_image_free(image.pixels);
  image.pixels = nullptr;
}

namespace {

// Decodes the file, or prints why it could not; the pixels are null then.
DecodedImage DecodeOrReport(const char* path) {
  DecodedImage image = DecodeImageFile(path);
  if (!image.pixels) std::printf("Image loading error: %s\n", image.failure.c_str());
  return image;
}

// Replaces the texels of the bound texture.
void StoreTexels(const DecodedImage& image) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels);
}

}  // namespace

GLuint LoadTextureFile(const char* path) {
  if (!HasWindow()) {
    std::printf("Image loading error: no window is open, so there is no GL context for %s\n", path);
    return 0;
  }
  DecodedImage image = DecodeOrReport(path);
  if (!image.pixels) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  StoreTexels(image);
  FreeDecodedImage(image);
  return name;
}

GLuint LoadImage(const char* path) {
  const GLuint name = LoadTextureFile(path);
  if (name != 0) NoteImageFile(path, name);
  return name;
}

bool ReloadTextureFile(const char* path, const std::vector<GLuint>& textures) {
  if (!HasWindow()) return false;
  DecodedImage image = DecodeOrReport(path);
  if (!image.pixels) return false;
  // The batches are empty between frames and bind their own texture at the
  // next flush, so the binding left here disturbs nothing.
  for (const GLuint name : textures) {
    glBindTexture(GL_TEXTURE_2D, name);
    StoreTexels(image);
  }
  FreeDecodedImage(image);
  return true;
}

void SetAdditiveBlend(bool on) {
  FlushBatches();
  glBlendFunc(GL_SRC_ALPHA, on ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}
