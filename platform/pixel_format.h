// The pixel formats the layer knows, as DirectDraw describes them and as their
// texel words hold colours. At the bottom of the layer: the GL back-end uploads
// and reads texels by these formats.
#pragma once

#include <cstdint>

#include "platform/d3d7.h"

namespace platform {

// The pixel formats the layer knows, in EnumTextureFormats order.
enum class Format { ARGB8888, XRGB8888, RGB565, ARGB1555, XRGB1555, Depth16, Depth24Stencil8 };

DDPIXELFORMAT DescribeFormat(Format format);
// The format a DDPIXELFORMAT names, or false when the layer has none like it.
bool IdentifyFormat(const DDPIXELFORMAT& pixelFormat, Format* format);
int BytesPerPixel(Format format);
bool HasAlpha(Format format);
// Texel word <-> 0xAARRGGBB (formats without alpha read as opaque).
uint32_t DecodeTexel(Format format, const uint8_t* texel);
void EncodeTexel(Format format, uint32_t argb, uint8_t* texel);
// A colour word as red, green, blue and alpha from 0 to 1.
void ColorOf(D3DCOLOR c, float* out);

}  // namespace platform
