// The pixel formats the surfaces hold: their DirectDraw descriptions and their
// texel words.
#include "platform/pixel_format.h"

#include <cstring>

namespace platform {

namespace {

DDPIXELFORMAT RgbFormat(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// Copies the top bits into the freed low ones, so that the range is filled: 31 gives 248 | 7 =
// 255, where a shift alone would stop at 248, and 0 stays 0.
uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
// The same for six bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

}  // namespace

DDPIXELFORMAT DescribeFormat(Format format) {
    switch (format) {
        case Format::ARGB8888:
            return RgbFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
        case Format::XRGB8888:
            return RgbFormat(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        case Format::RGB565:
            return RgbFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
        case Format::ARGB1555:
            return RgbFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
        case Format::XRGB1555:
            return RgbFormat(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0);
        case Format::Depth16: {
            DDPIXELFORMAT f{};
            f.dwSize = sizeof(DDPIXELFORMAT);
            f.dwFlags = DDPF_ZBUFFER;
            f.dwZBufferBitDepth = 16;
            f.dwZBitMask = 0xFFFF;
            return f;
        }
        case Format::Depth24Stencil8: {
            DDPIXELFORMAT f{};
            f.dwSize = sizeof(DDPIXELFORMAT);
            f.dwFlags = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
            // The depth counts the stencil bits too: 24 of depth in the low mask and 8 of stencil
            // in the high one make 32.
            f.dwZBufferBitDepth = 32;
            f.dwStencilBitDepth = 8;
            f.dwZBitMask = 0x00FFFFFF;
            f.dwStencilBitMask = 0xFF000000u;
            return f;
        }
    }
    return DDPIXELFORMAT{};
}

// Depth formats are settled first, and a stencil mask outweighs the bit depth there. Colour
// formats are told apart by bit count, the alpha flag and, at 16 bits, the green mask. When it
// returns false, *format is left as it was.
bool IdentifyFormat(const DDPIXELFORMAT& f, Format* format) {
    if (f.dwFlags & DDPF_ZBUFFER) {
        *format = f.dwStencilBitMask != 0     ? Format::Depth24Stencil8
                  : f.dwZBufferBitDepth <= 16 ? Format::Depth16
                                              : Format::Depth24Stencil8;
        return true;
    }
    if (!(f.dwFlags & DDPF_RGB))
        return false;
    bool alpha = (f.dwFlags & DDPF_ALPHAPIXELS) != 0;
    if (f.dwRGBBitCount == 32) {
        *format = alpha ? Format::ARGB8888 : Format::XRGB8888;
        return true;
    }
    if (f.dwRGBBitCount == 16) {
        // Green has six bits in 565 (mask 0x07E0) and five in the 1555 layouts (0x03E0), so this
        // one mask separates them.
        if (f.dwGBitMask == 0x07E0)
            *format = Format::RGB565;
        else
            *format = alpha ? Format::ARGB1555 : Format::XRGB1555;
        return true;
    }
    return false;
}

int BytesPerPixel(Format format) {
    switch (format) {
        case Format::RGB565:
        case Format::ARGB1555:
        case Format::XRGB1555:
        case Format::Depth16:
            return 2;
        default:
            return 4;
    }
}

bool HasAlpha(Format format) {
    return format == Format::ARGB8888 || format == Format::ARGB1555;
}

// Four-byte words already have the 0xAARRGGBB layout and are copied, with the unused top byte of
// XRGB8888 forced to opaque. Two-byte words are split and each channel widened to eight bits:
// 0xF800 in RGB565 has red 31 and the rest 0, giving 0xFFFF0000.
uint32_t DecodeTexel(Format format, const uint8_t* texel) {
    if (BytesPerPixel(format) == 4) {
        uint32_t v;
        // memcpy lets the texel sit at any address, aligned or not.
        std::memcpy(&v, texel, 4);
        return format == Format::XRGB8888 ? (v | 0xFF000000u) : v;
    }
    uint16_t v;
    std::memcpy(&v, texel, 2);
    uint32_t r, g, b, a = 0xFF;
    if (format == Format::RGB565) {
        r = Expand5((v >> 11) & 31);
        g = Expand6((v >> 5) & 63);
        b = Expand5(v & 31);
    } else {
        r = Expand5((v >> 10) & 31);
        g = Expand5((v >> 5) & 31);
        b = Expand5(v & 31);
        if (format == Format::ARGB1555)
            a = (v & 0x8000) ? 0xFF : 0;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Narrowing drops the low bits of each channel, which undoes the widening in DecodeTexel exactly,
// so a decoded 16-bit colour encodes to the same channel bits. For example 0xFFFF8040 in RGB565
// has red 31, green 32 and blue 8, giving 0xFC08. One-bit alpha is set from 0x80 upwards.
void EncodeTexel(Format format, uint32_t argb, uint8_t* texel) {
    if (BytesPerPixel(format) == 4) {
        std::memcpy(texel, &argb, 4);
        return;
    }
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint16_t v;
    if (format == Format::RGB565)
        v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    else
        v = static_cast<uint16_t>((a >= 0x80 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) |
                                  (b >> 3));
    std::memcpy(texel, &v, 2);
}

// Needs room for four floats at out. Dividing by 255 rather than 256 makes a full channel exactly
// 1.
void ColorOf(D3DCOLOR c, float* out) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

}  // namespace platform
