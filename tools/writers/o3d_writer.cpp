#include "tools/writers/o3d_writer.h"

#include <cassert>

#include "tools/writers/file_io.h"

namespace writers {

namespace {

void PutVertex(le::Bytes& out, const D3DVERTEX& v) {
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}) {
        le::PutFloat(out, f);
    }
}

}  // namespace

le::Bytes EncodeO3D(std::span<const D3DVERTEX> vertices, std::span<const std::uint16_t> indices) {
    assert(indices.size() % 3 == 0 && "indices come in triples");
    assert(indices.size() <= 65535 && "the reader keeps the index count in 16 bits");
    le::Bytes out;
    out.reserve(8 + 32 * vertices.size() + 2 * indices.size());
    le::PutU32(out, static_cast<std::uint32_t>(vertices.size()));
    for (const D3DVERTEX& v : vertices) {
        PutVertex(out, v);
    }
    le::PutU32(out, static_cast<std::uint32_t>(indices.size() / 3));
    for (std::uint16_t index : indices) {
        le::PutU16(out, index);
    }
    return out;
}

void WriteO3D(const std::filesystem::path& path, std::span<const D3DVERTEX> vertices,
              std::span<const std::uint16_t> indices) {
    WriteFileBytes(path, EncodeO3D(vertices, indices));
}

}  // namespace writers
