/*
 * Corrects image files and decoded pixels. Paletted BMPs are rewritten with a 40-byte info header
 * and a 256-entry colour table, PNG palettes are padded to 256 entries, right-to-left TGAs are
 * mirrored, and 32-bit BMP pixels get full alpha. The header readers return zero for bytes past
 * the buffer, so a short file reads as zeros.
 */
#include "render/image_corrections.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kOs2HeaderSize = 12;
constexpr size_t kFullTableEntries = 256;

uint32_t ByteAt(const unsigned char* data, size_t size, size_t at) { return at < size ? data[at] : 0; }

uint32_t U16(const unsigned char* data, size_t size, size_t at) {
  return ByteAt(data, size, at) | ByteAt(data, size, at + 1) << 8;
}

uint32_t U16BigEndian(const unsigned char* data, size_t size, size_t at) {
  return ByteAt(data, size, at) << 8 | ByteAt(data, size, at + 1);
}

uint32_t U32(const unsigned char* data, size_t size, size_t at) {
  return U16(data, size, at) | U16(data, size, at + 2) << 16;
}

void PutU16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

bool IsBmp(const unsigned char* header) { return header[0] == 'B' && header[1] == 'M'; }

uint32_t BmpHeaderSize(const unsigned char* header) { return U32(header, kImageHeaderSize, 14); }

// The header sizes the decoder knows; the OS/2 one (12) has 16-bit sides and
// no compression field.
bool KnownBmpHeader(uint32_t headerSize) {
  return headerSize == kOs2HeaderSize || headerSize == 40 || headerSize == 56 || headerSize == 108 ||
         headerSize == 124;
}

}  // namespace

bool IsPalettedBmp(const unsigned char* header) {
  const uint32_t headerSize = BmpHeaderSize(header);
  if (!IsBmp(header) || !KnownBmpHeader(headerSize)) return false;
  // Bits per pixel follows the 16-bit sides in the OS/2 header (offset 24) and the 32-bit sides in
  // the others (offset 28).
  const uint32_t bitsPerPixel = U16(header, kImageHeaderSize, headerSize == kOs2HeaderSize ? 24 : 28);
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

std::vector<unsigned char> BmpWithFullColourTable(const std::vector<unsigned char>& file) {
  const unsigned char* data = file.data();
  const size_t size = file.size();
  const uint32_t headerSize = U32(data, size, 14);
  const bool os2 = headerSize == kOs2HeaderSize;
  const size_t pixelOffset = U32(data, size, 10);
  const size_t tableStart = kFileHeaderSize + headerSize;
  const size_t entrySize = os2 ? 3 : 4;
  // The entry count is the gap between header and pixels divided by the entry size; for example, a
  // 40-byte header with pixels at 1078 gives (1078 - 54) / 4 = 256.
  const size_t entries = pixelOffset > tableStart ? (pixelOffset - tableStart) / entrySize : 0;
  // A table of 1 to 256 entries is padded to 256; with none, or with more than 256, no table is
  // written.
  const size_t tableEntries = entries >= 1 && entries <= kFullTableEntries ? kFullTableEntries : 0;
  // The output always has the 40-byte header and 4-byte entries, so with a full table the pixels
  // start at 14 + 40 + 1024 = 1078.
  const size_t newOffset = kFileHeaderSize + kInfoHeaderSize + tableEntries * 4;
  const size_t pixelBytes = size > pixelOffset ? size - pixelOffset : 0;

  std::vector<unsigned char> out;
  out.reserve(newOffset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<uint32_t>(newOffset + pixelBytes));
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(newOffset));
  if (os2) {
    PutU32(out, kInfoHeaderSize);
    PutU32(out, U16(data, size, 18));  // width
    PutU32(out, U16(data, size, 20));  // height, always bottom-up
    PutU16(out, U16(data, size, 22));  // planes
    PutU16(out, U16(data, size, 24));  // bits per pixel
    out.resize(kFileHeaderSize + kInfoHeaderSize, 0);  // BI_RGB, no sizes, no counts
  } else {
    // The fields past the first 40 bytes mean nothing for indexed pixels;
    // the compression stays, so the decoder refuses what it refused before.
    for (size_t at = kFileHeaderSize; at < kFileHeaderSize + kInfoHeaderSize; ++at)
      out.push_back(static_cast<unsigned char>(ByteAt(data, size, at)));
    // The copied header size is replaced with 40, because only that much of the header is written.
    out[14] = kInfoHeaderSize;
    out[15] = out[16] = out[17] = 0;
  }
  for (size_t entry = 0; entry < tableEntries; ++entry) {
    // OS/2 entries are 3 bytes and the others 4; each is written as 4 bytes with a zero fourth
    // byte, and entries beyond the file's own are zero.
    const size_t at = tableStart + entry * entrySize;
    const bool inFile = entry < entries;
    out.push_back(inFile ? ByteAt(data, size, at) : 0);
    out.push_back(inFile ? ByteAt(data, size, at + 1) : 0);
    out.push_back(inFile ? ByteAt(data, size, at + 2) : 0);
    out.push_back(0);
  }
  if (pixelBytes > 0) out.insert(out.end(), file.begin() + pixelOffset, file.end());
  return out;
}

bool IsPalettedPng(const unsigned char* header) {
  static const unsigned char kSignatureAndHeader[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  constexpr size_t kColourTypeAt = 25;
  constexpr unsigned char kIndexedColour = 3;
  return std::equal(std::begin(kSignatureAndHeader), std::end(kSignatureAndHeader), header) &&
         header[kColourTypeAt] == kIndexedColour;
}

std::vector<unsigned char> PngWithFullColourTable(std::vector<unsigned char> file) {
  constexpr size_t kFullTableBytes = kFullTableEntries * 3;
  static const unsigned char kPalette[] = {'P', 'L', 'T', 'E'};
  static const unsigned char kImageData[] = {'I', 'D', 'A', 'T'};
  const unsigned char* data = file.data();
  const size_t size = file.size();
  size_t at = 8;  // past the signature
  while (at + 8 <= size) {
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence the
    // step of 12 + length below.
    const size_t length = U16BigEndian(data, size, at) << 16 | U16BigEndian(data, size, at + 2);
    const unsigned char* type = data + at + 4;
    // The palette comes before the image data, so the walk ends at the first IDAT.
    if (std::equal(type, type + 4, kImageData)) break;
    if (std::equal(type, type + 4, kPalette)) {
      const size_t end = at + 8 + length;
      // Palettes that are empty, already full, not whole RGB triples, or that run past the file
      // are left as they are.
      if (length == 0 || length >= kFullTableBytes || length % 3 != 0 || end > size) break;
      // Zeros go after the palette data and push the old CRC to the grown chunk's end; for
      // example, 16 entries (48 bytes) get 720 zero bytes.
      file.insert(file.begin() + static_cast<std::ptrdiff_t>(end), kFullTableBytes - length, 0);
      file[at] = 0;
      file[at + 1] = 0;
      file[at + 2] = kFullTableBytes >> 8;
      file[at + 3] = kFullTableBytes & 0xFF;
      const size_t crc = at + 8 + kFullTableBytes;
      if (crc + 4 <= file.size()) std::fill(file.begin() + crc, file.begin() + crc + 4, 0);
      break;
    }
    if (length > size) break;
    at += 12 + length;
  }
  return file;
}

void MirrorRightToLeftTga(const unsigned char* header, unsigned char* pixels, int width, int height) {
  constexpr unsigned char kRightToLeft = 0x10;
  // Runs only when byte 1 is 0 or 1 and bit 0x10 of byte 17 is set; each row of 4-byte pixels is
  // reversed by swapping pixels from both ends inward.
  if (header[1] > 1 || (header[17] & kRightToLeft) == 0) return;
  for (int row = 0; row < height; ++row) {
    unsigned char* left = pixels + static_cast<size_t>(row) * width * 4;
    unsigned char* right = left + (static_cast<size_t>(width) - 1) * 4;
    for (; left < right; left += 4, right -= 4) std::swap_ranges(left, left + 4, right);
  }
}

void MakeBmpPaddingOpaque(const unsigned char* header, unsigned char* pixels, int width, int height) {
  const uint32_t headerSize = BmpHeaderSize(header);
  if (!IsBmp(header) || headerSize == kOs2HeaderSize || !KnownBmpHeader(headerSize)) return;
  constexpr uint32_t kNoBitFields = 0;
  // Only for 32-bit pixels whose compression field is zero; the fourth byte of every pixel is then
  // set to 255.
  if (U16(header, kImageHeaderSize, 28) != 32 || U32(header, kImageHeaderSize, 30) != kNoBitFields) return;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
}
