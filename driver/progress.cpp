#include "driver/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kLineEveryMs = 10000;
// A terminal redraws at most this often; a frame can take far less.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

std::string MinutesAndSeconds(double seconds) {
    const long whole = static_cast<long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

void ProgressLine::Start(const std::string& what, uint32_t fromMs, uint32_t toMs,
                         std::vector<CostSpan> costs, ProgressCounts counts) {
    what_ = what;
    counts_ = counts;
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs);
    if (costs.empty())
        costs.push_back(CostSpan{fromMs_, toMs_, 1.0});
    left_.Start(std::move(costs));
    frames_ = 0;
    nextLineMs_ = (fromMs / kLineEveryMs + 1) * kLineEveryMs;
    drawn_ = false;
    started_ = std::chrono::steady_clock::now();
    lastDrawn_ = started_;
}

std::string ProgressLine::Line(uint32_t showMs, double wall) const {
    const double span = toMs_ > fromMs_ ? double(toMs_ - fromMs_) : 1.0;
    const double done = std::clamp((double(showMs) - fromMs_) / span, 0.0, 1.0);
    const std::string left = MinutesAndSeconds(left_.SecondsLeft());
    char text[160];
    if (counts_ == ProgressCounts::kShowTime) {
        std::snprintf(text, sizeof text,
                      "lockstep: %s %3.0f%%, show time %.2f s of %.2f s reached, %s left",
                      what_.c_str(), done * 100.0, showMs / 1000.0, toMs_ / 1000.0, left.c_str());
        return text;
    }
    const double fps = wall > 0.0 ? double(frames_) / wall : 0.0;
    std::snprintf(text, sizeof text,
                  "lockstep: %s %3.0f%%, %.1f fps, show time %.2f s of %.2f s, %s left",
                  what_.c_str(), done * 100.0, fps, showMs / 1000.0, toMs_ / 1000.0, left.c_str());
    return text;
}

void ProgressLine::Feed(uint32_t showMs) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < kRedrawEvery / 2)
        return;
    lastDrawn_ = now;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u\n", showMs);
    // A reader that went away ends the run through SIGPIPE; a full pipe only
    // means the reader is behind, and a later line says more.
    ssize_t unused = write(feed_, text, size_t(length));
    (void)unused;
}

void ProgressLine::Report(uint32_t showMs) {
    ++frames_;
    if (feed_ >= 0)
        return Feed(showMs);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // The frame at showMs is done: the run has come through to the next one.
    left_.Observe(showMs, wall);
    if (terminal_) {
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - lastDrawn_ < kRedrawEvery)
            return;
        lastDrawn_ = now;
        drawn_ = true;
        // Back to the line's start and cleared to its end: a shorter line
        // leaves nothing of the longer one before it.
        std::fprintf(out_, "\r%s\033[K", Line(showMs, wall).c_str());
        std::fflush(out_);
        return;
    }
    if (showMs < nextLineMs_)
        return;
    nextLineMs_ = (showMs / kLineEveryMs + 1) * kLineEveryMs;
    std::fprintf(out_, "%s\n", Line(showMs, wall).c_str());
}

void ProgressLine::Clear() {
    if (terminal_ && drawn_)
        std::fputs("\r\033[K", out_);
    drawn_ = false;
}

void ProgressLine::End() {
    if (terminal_ && drawn_)
        std::fputc('\n', out_);
    drawn_ = false;
}

ProgressLine StderrProgressLine() {
    if (const char* feed = std::getenv(kProgressFeedVariable); feed && *feed) {
        char* end = nullptr;
        const long fd = std::strtol(feed, &end, 10);
        if (*end == '\0' && fd > 2 && fd < 1024 && fcntl(static_cast<int>(fd), F_GETFD) != -1)
            return ProgressLine(static_cast<int>(fd));
    }
    return ProgressLine(stderr, isatty(STDERR_FILENO) == 1);
}
