// A GL buffer that draws stream their vertices or indices through: written
// front to back with unsynchronised maps and wrapped round to its start when
// full, so its storage is allocated once. Each presented frame's span is
// closed with a fence; a write waits only for frames whose span it would
// overwrite, which on a ring several frames long are finished long before.
// (On GL ES the writes are synchronised by GL itself and no fences are kept.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gl_context.h"

namespace platform {

class StreamRing {
  public:
    StreamRing() = default;
    ~StreamRing();
    StreamRing(const StreamRing&) = delete;
    StreamRing& operator=(const StreamRing&) = delete;

    // Makes the buffer with room for capacity bytes. kind is the binding it
    // serves (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER): WebGL fixes a
    // buffer's kind at its first binding.
    void Create(size_t capacity, GLenum kind);
    // Gives the GL objects back (while the context still lives).
    void Destroy();
    GLuint Buffer() const { return buffer_; }
    size_t Capacity() const { return capacity_; }
    // How often the storage had to be made again for a write larger than the
    // whole ring.
    unsigned Reallocations() const { return reallocations_; }
    // Copies bytes to the next offset that is a multiple of alignment and
    // returns it; SIZE_MAX when the buffer cannot be mapped.
    size_t Write(const void* data, size_t bytes, size_t alignment);

  private:
    // Bytes [begin, end) of the ring's endless run, written by one frame.
    struct Span {
        uint64_t begin = 0, end = 0;
        GLsync fence = nullptr;
    };
    static constexpr size_t kMaxSpans = 8;

    friend void CloseStreamFrames();
    void CloseSpan();
    // Waits until no frame still reads run positions before limit.
    void WaitBefore(uint64_t limit);
    void DropOldestSpan(bool wait);
    void Grow(size_t bytes);

    GLuint buffer_ = 0;
    size_t capacity_ = 0;
    uint64_t head_ = 0;           // run position of the next free byte
    uint64_t spanBegin_ = 0;      // where the open frame's span starts
    StreamRing* next_ = nullptr;  // every ring made, so a frame's end reaches them all
    std::array<Span, kMaxSpans> spans_{};
    size_t firstSpan_ = 0, spanCount_ = 0;
    unsigned reallocations_ = 0;
};

// A frame is complete: closes its span in every ring. Called just before the
// frame is handed to GL, so the fences split no frame's work.
void CloseStreamFrames();

}  // namespace platform
