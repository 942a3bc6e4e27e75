// A 3D Studio (.3ds) chunk under construction: u16 id, u32 length, the chunk's
// own data, then its sub-chunks. The length counts the 6-byte header, the data
// and every sub-chunk, so it is only known when the tree is serialised.
// Values are stored as they appear in the file: right-handed, Z up.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/writers/le_bytes.h"

namespace writers::tds {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

class Chunk {
  public:
    explicit Chunk(std::uint16_t id) : id_(id) {}

    Chunk& U8(std::uint8_t value);
    Chunk& U16(std::uint16_t value);
    Chunk& U32(std::uint32_t value);
    Chunk& Float(float value);
    Chunk& Vector(Vec3 value);
    // Zero-terminated; 3D Studio names hold at most 10 characters for objects
    // and 16 for materials, the show's reader takes up to 79.
    Chunk& String(std::string_view text);
    // Appends a sub-chunk; sub-chunks always follow the chunk's own data.
    Chunk& Add(Chunk child);

    std::uint16_t Id() const { return id_; }
    const le::Bytes& Data() const { return data_; }
    const std::vector<Chunk>& Children() const { return children_; }
    // 6 + data + the lengths of all sub-chunks.
    std::uint32_t Length() const;
    void AppendTo(le::Bytes& out) const;
    le::Bytes Serialize() const;

  private:
    std::uint16_t id_;
    le::Bytes data_;
    std::vector<Chunk> children_;
};

}  // namespace writers::tds
