// The one compilation of the stb_image decoder, with exactly the formats the
// host accepts (no HDR, no PNM) and a dimension limit (see texture.h).
#include <stdlib.h>
#include <string.h>

// Some decoders leave parts of their buffers unwritten (the rows a truncated
// TGA lacks): zero-filled allocations make those parts black or transparent
// instead of whatever the heap held.
static void* ZeroedRealloc(void* block, size_t oldSize, size_t newSize) {
  unsigned char* grown = (unsigned char*)realloc(block, newSize);
  if (grown != NULL && newSize > oldSize) memset(grown + oldSize, 0, newSize - oldSize);
  return grown;
}

#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) ZeroedRealloc(block, oldSize, newSize)
#define STBI_FREE(block) free(block)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>
