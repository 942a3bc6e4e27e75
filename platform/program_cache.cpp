// Open addressing with linear probing over a power-of-two table of indices
// into the list of programs; the table doubles before it is half full, so a
// probe ends after a slot or two. Programs are held by pointer so the device's
// current program stays put while the list grows.
#include "platform/program_cache.h"

#include "platform/trace.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct Programs {
    std::vector<std::unique_ptr<ShaderProgram>> list;
    std::vector<int32_t> slots;  // index into list, -1 empty
};

Programs& State() {
    static Programs programs;
    return programs;
}

size_t Hash(const ProgramKey& key) {
    uint64_t h = key.vertex * 0x9E3779B97F4A7C15ull ^ key.fragment;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

void Insert(Programs& p, int32_t index) {
    const size_t mask = p.slots.size() - 1;
    size_t slot = Hash(p.list[static_cast<size_t>(index)]->key) & mask;
    while (p.slots[slot] >= 0)
        slot = (slot + 1) & mask;
    p.slots[slot] = index;
}

void Grow(Programs& p) {
    p.slots.assign(p.slots.empty() ? 64 : p.slots.size() * 2, -1);
    for (size_t i = 0; i < p.list.size(); ++i)
        Insert(p, static_cast<int32_t>(i));
}

}  // namespace

ShaderProgram* FindProgram(const ProgramKey& key) {
    Programs& p = State();
    if (!p.slots.empty()) {
        const size_t mask = p.slots.size() - 1;
        for (size_t slot = Hash(key) & mask; p.slots[slot] >= 0; slot = (slot + 1) & mask) {
            ShaderProgram* found = p.list[static_cast<size_t>(p.slots[slot])].get();
            if (found->key == key)
                return found->program != 0 ? found : nullptr;
        }
    }
    LOCKSTEP_TRACE("program variant %zu: vertex %016llx, fragment %016llx", p.list.size(),
                   static_cast<unsigned long long>(key.vertex),
                   static_cast<unsigned long long>(key.fragment));
    auto program = std::make_unique<ShaderProgram>();
    if (!BuildShaderProgram(key, program.get())) {
        // Kept with no program, so the failure is not compiled and told again
        // at every draw.
        *program = ShaderProgram{};
        program->key = key;
    }
    if ((p.list.size() + 1) * 2 > p.slots.size())
        Grow(p);
    p.list.push_back(std::move(program));
    Insert(p, static_cast<int32_t>(p.list.size() - 1));
    ShaderProgram* added = p.list.back().get();
    return added->program != 0 ? added : nullptr;
}

void DeletePrograms() {
    Programs& p = State();
    for (auto& program : p.list)
        DeleteShaderProgram(program.get());
    p.list.clear();
    p.list.shrink_to_fit();
    p.slots.clear();
    p.slots.shrink_to_fit();
}

size_t ProgramCount() {
    return State().list.size();
}

std::vector<ProgramKey> ProgramKeys() {
    std::vector<ProgramKey> keys;
    for (const auto& program : State().list)
        keys.push_back(program->key);
    return keys;
}

size_t BuildPrograms(const ProgramKey* keys, size_t count) {
    const size_t before = ProgramCount();
    for (size_t i = 0; i < count; ++i)
        FindProgram(keys[i]);
    return ProgramCount() - before;
}

}  // namespace platform
