#include "platform/frame_measure.h"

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
    gl::MakeCurrent();
    glFinish();
}

FragmentCounter::~FragmentCounter() {
    if (query_ != 0 && gl::HaveContext()) {
        gl::MakeCurrent();
        glDeleteQueries(1, &query_);
    }
}

void FragmentCounter::Begin() {
    gl::MakeCurrent();
    if (query_ == 0) {
        // Samples passed miss what the depth or stencil test rejects after
        // shading and count nothing twice, so they are only the fallback.
        target_ = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")
                      ? GL_FRAGMENT_SHADER_INVOCATIONS_ARB
                      : GL_SAMPLES_PASSED;
        glGenQueries(1, &query_);
    }
    glBeginQuery(target_, query_);
}

void FragmentCounter::End() {
    if (query_ == 0)
        return;
    gl::MakeCurrent();
    glEndQuery(target_);
}

uint64_t FragmentCounter::Result() {
    if (query_ == 0)
        return 0;
    gl::MakeCurrent();
    GLuint64 count = 0;
    glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &count);
    return count;
}

const char* FragmentCounter::What() const {
    return target_ == GL_SAMPLES_PASSED ? "samples passed" : "fragment-shader invocations";
}

}  // namespace platform
