#pragma once
// Corrections around stb_image 2.27 for files it reads differently from what
// they hold. Each works from the file's first bytes (kImageHeaderSize of them,
// zeros past the end of a shorter file).
#include <cstddef>
#include <vector>

constexpr size_t kImageHeaderSize = 64;

// True for a BMP whose pixels are indexes into a colour table (1, 4 or 8 bits).
bool IsPalettedBmp(const unsigned char* header);

// The decoder reads the colour table of an OS/2 bitmap four entries short, and
// takes the colours of pixel values beyond a short table from memory it never
// wrote. Returns the whole BMP file rewritten with a 40-byte header and a
// table of 256 entries: the file's own, then black. A file with no table
// entries or more than 256 keeps that count (the decoder refuses it).
std::vector<unsigned char> BmpWithFullColourTable(const std::vector<unsigned char>& file);

// True for a PNG of colour type 3, whose pixels index its PLTE chunk.
bool IsPalettedPng(const unsigned char* header);

// The decoder takes the colours of pixel values beyond a short PLTE chunk
// from memory it never wrote. Returns the whole PNG file with that chunk
// grown to 256 entries, the added ones opaque black (its CRC is left 0: the
// decoder checks none), or the file unchanged when there is nothing to grow.
std::vector<unsigned char> PngWithFullColourTable(std::vector<unsigned char> file);

// The decoder ignores bit 4 of a TGA's image descriptor (pixels stored right
// to left): mirrors each row of the decoded RGBA pixels back when it is set.
// Every other format the decoder accepts starts with a signature whose second
// byte is above 1, which a TGA's colour-map type never is.
void MirrorRightToLeftTga(const unsigned char* header, unsigned char* pixels, int width, int height);

// In a 32-bit BMP without bit fields (BI_RGB) the fourth byte of a pixel is
// unused padding, which the decoder takes as alpha: makes such an image opaque.
void MakeBmpPaddingOpaque(const unsigned char* header, unsigned char* pixels, int width, int height);
