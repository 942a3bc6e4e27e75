#include "tools/writers/tds_chunk.h"

#include <utility>

namespace writers::tds {

Chunk& Chunk::U8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
}

Chunk& Chunk::U16(std::uint16_t value) {
    le::PutU16(data_, value);
    return *this;
}

Chunk& Chunk::U32(std::uint32_t value) {
    le::PutU32(data_, value);
    return *this;
}

Chunk& Chunk::Float(float value) {
    le::PutFloat(data_, value);
    return *this;
}

Chunk& Chunk::Vector(Vec3 value) {
    return Float(value.x).Float(value.y).Float(value.z);
}

Chunk& Chunk::String(std::string_view text) {
    le::PutString(data_, text);
    return *this;
}

Chunk& Chunk::Add(Chunk child) {
    children_.push_back(std::move(child));
    return *this;
}

std::uint32_t Chunk::Length() const {
    std::uint32_t length = 6 + static_cast<std::uint32_t>(data_.size());
    for (const Chunk& child : children_) {
        length += child.Length();
    }
    return length;
}

void Chunk::AppendTo(le::Bytes& out) const {
    le::PutU16(out, id_);
    le::PutU32(out, Length());
    out.insert(out.end(), data_.begin(), data_.end());
    for (const Chunk& child : children_) {
        child.AppendTo(out);
    }
}

le::Bytes Chunk::Serialize() const {
    le::Bytes out;
    out.reserve(Length());
    AppendTo(out);
    return out;
}

}  // namespace writers::tds
