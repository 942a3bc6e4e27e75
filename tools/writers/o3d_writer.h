// Encoder of the show's own .o3d mesh files: u32 vertex count, the vertices as
// eight float32 each (x, y, z, nx, ny, nz, tu, tv), u32 triangle count, three
// u16 indices per triangle; little-endian, no header, no padding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/d3dtypes.h"
#include "tools/writers/le_bytes.h"

namespace writers {

// indices holds three entries per triangle; a trailing partial triangle is a
// programming error and is rejected by an assertion.
le::Bytes EncodeO3D(std::span<const D3DVERTEX> vertices, std::span<const std::uint16_t> indices);

// EncodeO3D written to path; throws std::runtime_error when it cannot be written.
void WriteO3D(const std::filesystem::path& path, std::span<const D3DVERTEX> vertices,
              std::span<const std::uint16_t> indices);

}  // namespace writers
