#include "platform/stream_ring.h"

#include <cstring>

namespace platform {

namespace {
StreamRing* gRings = nullptr;
}  // namespace

void CloseStreamFrames() {
    for (StreamRing* ring = gRings; ring != nullptr; ring = ring->next_)
        ring->CloseSpan();
}

StreamRing::~StreamRing() {
    Destroy();
}

void StreamRing::Destroy() {
    if (buffer_ == 0)
        return;
    for (StreamRing** link = &gRings; *link != nullptr; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
    gl::MakeCurrent();
    while (spanCount_ > 0)
        DropOldestSpan(false);
    glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
}

void StreamRing::Create(size_t capacity, GLenum kind) {
    glGenBuffers(1, &buffer_);
    capacity_ = capacity;
    // An element buffer is bound with no vertex array bound, so that no
    // array's own index binding changes.
    if (kind == GL_ELEMENT_ARRAY_BUFFER)
        gl::Cache().BindVertexArray(0);
    glBindBuffer(kind, buffer_);
    glBufferData(kind, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    next_ = gRings;
    gRings = this;
}

void StreamRing::DropOldestSpan(bool wait) {
    Span& span = spans_[firstSpan_];
    if (wait)
        glClientWaitSync(span.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{10'000'000'000});
    glDeleteSync(span.fence);
    span = Span{};
    firstSpan_ = (firstSpan_ + 1) % kMaxSpans;
    --spanCount_;
}

void StreamRing::CloseSpan() {
    if (!gl::kStreamFences) {
        spanBegin_ = head_;
        return;
    }
    if (head_ == spanBegin_)
        return;
    if (spanCount_ == kMaxSpans)
        DropOldestSpan(true);
    Span& span = spans_[(firstSpan_ + spanCount_) % kMaxSpans];
    span = Span{spanBegin_, head_, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)};
    ++spanCount_;
    spanBegin_ = head_;
}

void StreamRing::WaitBefore(uint64_t limit) {
    // The open frame itself wrapped onto its own start: fence what it has
    // written so far and wait for that.
    if (spanBegin_ < limit)
        CloseSpan();
    while (spanCount_ > 0 && spans_[firstSpan_].begin < limit)
        DropOldestSpan(true);
}

void StreamRing::Grow(size_t bytes) {
    // Earlier draws keep the storage they read; GL hands it back when they
    // are done.
    while (capacity_ < bytes)
        capacity_ *= 2;
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    while (spanCount_ > 0)
        DropOldestSpan(false);
    head_ = spanBegin_ = 0;
    ++reallocations_;
}

size_t StreamRing::Write(const void* data, size_t bytes, size_t alignment) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    if (bytes > capacity_)
        Grow(bytes);
    uint64_t lap = head_ / capacity_;
    size_t start = (head_ % capacity_ + alignment - 1) / alignment * alignment;
    if (start + bytes > capacity_) {
        ++lap;
        start = 0;
    }
    const uint64_t position = lap * capacity_ + start;
    // What this write covers was last written one lap earlier.
    if (position + bytes > capacity_)
        WaitBefore(position + bytes - capacity_);
    if (!gl::WriteStreamBuffer(start, bytes, data))
        return SIZE_MAX;
    head_ = position + bytes;
    return start;
}

}  // namespace platform
