#include "platform/shader_key.h"

namespace platform {

namespace {

uint64_t Bits(uint64_t word, int shift, int count) {
    return (word >> shift) & ((uint64_t{1} << count) - 1);
}

void Put(uint64_t* word, uint64_t value, int shift, int count) {
    *word |= (value & ((uint64_t{1} << count) - 1)) << shift;
}

template <typename Variant, size_t N>
uint64_t Pack(const Variant& variant, const KeyField<Variant> (&fields)[N]) {
    uint64_t word = 0;
    for (const KeyField<Variant>& field : fields)
        Put(&word, field.read(variant), field.shift, field.width);
    return word;
}

template <typename Variant, size_t N>
Variant Unpack(uint64_t word, const KeyField<Variant> (&fields)[N]) {
    Variant variant;
    for (const KeyField<Variant>& field : fields)
        field.write(&variant, Bits(word, field.shift, field.width));
    return variant;
}

}  // namespace

ProgramKey PackKey(const VertexVariant& v, const FragmentVariant& f) {
    return ProgramKey{Pack(v, kVertexKeyFields), Pack(f, kFragmentKeyFields)};
}

VertexVariant UnpackVertex(uint64_t word) {
    return Unpack(word, kVertexKeyFields);
}

FragmentVariant UnpackFragment(uint64_t word) {
    return Unpack(word, kFragmentKeyFields);
}

}  // namespace platform
