// The streaming ring on a real GL buffer: what each write returns is where its
// bytes are, the ring wraps round instead of making new storage, and only a
// write larger than the whole ring does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl_context.h"
#include "platform/stream_ring.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

std::vector<uint8_t> BufferBytes(GLuint buffer, size_t offset, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    platform::gl::MakeCurrent();
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset),
                       static_cast<GLsizeiptr>(bytes), out.data());
    return out;
}

std::vector<uint8_t> Block(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> block(bytes);
    for (size_t i = 0; i < bytes; ++i)
        block[i] = static_cast<uint8_t>(seed * 31 + i);
    return block;
}

using StreamRingTest = DeviceTest;

TEST_F(StreamRingTest, WritesLandWhereTheySayAndWrapRoundAcrossFrames) {
    constexpr size_t kCapacity = 1000;
    platform::gl::MakeCurrent();
    platform::StreamRing ring;
    ring.Create(kCapacity, GL_ARRAY_BUFFER);
    struct Write {
        size_t bytes, alignment;
    };
    // Odd sizes and strides, so that alignment, the tail left unused at a wrap
    // and a write filling the ring exactly all come up.
    const Write writes[] = {{300, 28}, {250, 32}, {400, 28}, {90, 4},   {333, 12},
                            {500, 24}, {28, 28},  {1000, 4}, {120, 36}, {700, 20}};
    size_t expectedStart = 0;
    uint8_t seed = 1;
    for (const Write& w : writes) {
        std::vector<uint8_t> block = Block(w.bytes, seed++);
        size_t aligned = (expectedStart + w.alignment - 1) / w.alignment * w.alignment;
        if (aligned + w.bytes > kCapacity)
            aligned = 0;
        size_t start = ring.Write(block.data(), block.size(), w.alignment);
        ASSERT_EQ(start, aligned) << w.bytes << " bytes";
        EXPECT_EQ(BufferBytes(ring.Buffer(), start, w.bytes), block) << w.bytes << " bytes";
        expectedStart = start + w.bytes;
        // Every other write ends a frame, as the flips of a show do.
        if (seed % 2 == 0)
            platform::CloseStreamFrames();
    }
    EXPECT_EQ(ring.Reallocations(), 0u);
    EXPECT_EQ(ring.Capacity(), kCapacity);
}

TEST_F(StreamRingTest, OnlyAWriteLargerThanTheRingMakesNewStorage) {
    platform::gl::MakeCurrent();
    platform::StreamRing ring;
    ring.Create(256, GL_ARRAY_BUFFER);
    std::vector<uint8_t> small = Block(200, 7), large = Block(1000, 9);
    ring.Write(small.data(), small.size(), 4);
    size_t start = ring.Write(large.data(), large.size(), 4);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(ring.Reallocations(), 1u);
    EXPECT_GE(ring.Capacity(), large.size());
    EXPECT_EQ(BufferBytes(ring.Buffer(), 0, large.size()), large);
    // The grown ring goes on from there, and wraps round again within it.
    std::vector<uint8_t> tiny = Block(16, 3);
    EXPECT_EQ(ring.Write(tiny.data(), tiny.size(), 8), 1000u);
    EXPECT_EQ(ring.Write(small.data(), small.size(), 8), 0u);
    EXPECT_EQ(BufferBytes(ring.Buffer(), 0, small.size()), small);
    EXPECT_EQ(ring.Reallocations(), 1u);
}

}  // namespace
}  // namespace lockstep_test
