/*
 * Counts draws and shaded fragments, and waits for GL to finish. Draws held back for merging are
 * flushed before a query starts and before it ends, so each falls on the right side of it.
 */
#include "platform/frame_measure.h"

#include "platform/draw_batch.h"
#include "platform/gl_context.h"

namespace platform {

namespace {
uint64_t gDraws = 0;
}  // namespace

uint64_t DrawCount() {
    return gDraws;
}

void CountDraw() {
    ++gDraws;
}

void FinishRendering() {
    FlushPendingDraws();
    gl::MakeCurrent();
    glFinish();
}

FragmentCounter::~FragmentCounter() {
    // The context may be gone before this object is, and the query with it.
    if (query_ != 0 && gl::HaveContext()) {
        gl::MakeCurrent();
        glDeleteQueries(1, &query_);
    }
}

void FragmentCounter::Begin() {
    FlushPendingDraws();
    gl::MakeCurrent();
    if (query_ == 0) {
        target_ = gl::FragmentCountQuery();
        // query_ stays 0, which turns End and Result into no-ops.
        if (target_ == 0)
            return;
        glGenQueries(1, &query_);
    }
    glBeginQuery(target_, query_);
}

void FragmentCounter::End() {
    if (query_ == 0)
        return;
    FlushPendingDraws();
    gl::MakeCurrent();
    glEndQuery(target_);
}

uint64_t FragmentCounter::Result() {
    if (query_ == 0)
        return 0;
    gl::MakeCurrent();
    return gl::QueryResult(query_);
}

const char* FragmentCounter::What() const {
    return gl::FragmentCountQueryName(target_);
}

}  // namespace platform
