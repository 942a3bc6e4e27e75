// Pictures decoded from files into memory, and the readers that make them.
//
// Conventions:
// - A pixel is a 32-bit word 0xAARRGGBB: blue in the low byte, then green, red and
//   alpha. Alpha is 0 unless the source carries one (a 32-bit TGA, or the fourth
//   byte of a bitmap palette entry).
// - Rows are stored top row first, pixels left to right: index = y * width + x.
// - An AlphaImage holds one byte per pixel in the same order (0 clear, 255 opaque).
// - Results are HRESULTs: 0 for success, E_FAIL for any failure.
//
// Each reader opens a show file name (see platform/files.h) and hands its bytes to
// a decoder of the same shape that works on memory, so tests and fuzzers feed the
// decoders directly. No reader trusts what it reads: sizes of zero, negative sizes
// and sizes above kMaxImagePixels are refused, every offset and count is checked
// against the bytes present, and a failure leaves no uninitialised pixel behind.
// Bad data prints one line on stderr naming the file and the reason.
//
// The caller owns both records: create them zeroed, pass them to one reader, then
// to FreeImage whatever the reader returned (a failed reader may leave an array
// attached).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3dtypes.h"

struct Image {
    uint32_t* pixels = nullptr;  // width x height words, heap (std::malloc family)
    int32_t height = 0;
    int32_t width = 0;
};

struct AlphaImage {
    uint8_t* values = nullptr;  // width x height bytes, heap (std::malloc family)
    int32_t height = 0;
    int32_t width = 0;
};

// Larger pictures are refused (64 Mi pixels: 256 MiB of 32-bit words).
constexpr int64_t kMaxImagePixels = int64_t{64} * 1024 * 1024;

// Windows bitmap, 40-byte information header, uncompressed, 1, 4, 8 or 24 bits per
// pixel, rows bottom row first. Palette entries become the little-endian word of
// their bytes blue, green, red, reserved, so the reserved byte lands in alpha.
HRESULT ReadBmp(const char* path, Image* image);
// An 8-bit bitmap whose palette indices are the values (the palette is not read).
HRESULT ReadBmpAlpha(const char* path, AlphaImage* image);
// A three-component JPEG through libjpeg; greyscale files are refused.
HRESULT ReadJpeg(const char* path, Image* image);
// TGA image type 2 (uncompressed true colour), depth 16 (x-5-5-5) or 32 (B, G, R, A),
// rows bottom row first right after the 18-byte header.
HRESULT ReadTga(const char* path, Image* image);

// The decoders behind the readers. name is only used in the messages. maxPixels
// lowers the size cap (fuzzers use it so that a header claiming a huge picture
// costs little time); it never raises it above kMaxImagePixels.
HRESULT DecodeBmp(const uint8_t* data, size_t size, const char* name, Image* image,
                  int64_t maxPixels = kMaxImagePixels);
HRESULT DecodeBmpAlpha(const uint8_t* data, size_t size, const char* name, AlphaImage* image,
                       int64_t maxPixels = kMaxImagePixels);
HRESULT DecodeJpeg(const uint8_t* data, size_t size, const char* name, Image* image,
                   int64_t maxPixels = kMaxImagePixels);
HRESULT DecodeTga(const uint8_t* data, size_t size, const char* name, Image* image,
                  int64_t maxPixels = kMaxImagePixels);

// Frees the array (when there is one) and sets width and height to 0; the pointer
// is set to null too, so a second FreeImage does nothing.
void FreeImage(Image* image);
void FreeImage(AlphaImage* image);
