#include "driver/short_music.h"

#include "driver/timeline.h"
#include "platform/fmod.h"
#include "platform/report.h"

namespace {

// Far more than a position's rounding, far less than anyone would miss.
constexpr int64_t kSlackMs = 50;

}  // namespace

bool MusicEndsEarly(int64_t endMs, uint32_t untilMs) {
    return endMs + kSlackMs < static_cast<int64_t>(untilMs);
}

void SayMusicEndsEarly(const std::string& path, int64_t endMs) {
    platform::ReportWarning(path,
                            "the music lasts only %.2f s of the show's %u s; the rest is silent",
                            static_cast<double>(endMs) / 1000.0, kShowEndMs / 1000);
}

void CheckMusicEnd(FSOUND_STREAM* stream, const char* showPath) {
    // Judged once per stream: after its end the answer stays the same.
    static const FSOUND_STREAM* judged = nullptr;
    int endMs = 0;
    if (stream == judged || !platform::MusicEnded(stream, &endMs))
        return;
    judged = stream;
    if (MusicEndsEarly(endMs, kShowEndMs))
        SayMusicEndsEarly(platform::FileSubject(showPath), endMs);
}
