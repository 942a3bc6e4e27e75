/*
 * Prints how far the music heard is from the show clock, at most once per second of show time
 * unless the music restarts.
 */
#include "driver/music_offset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/report.h"

MusicOffsetWatch StartMusicOffsetWatch() {
    const char* asked = std::getenv("LOCKSTEP_MUSIC_OFFSET");
    return {asked != nullptr && std::strcmp(asked, "1") == 0, 0};
}

void MusicRestarted(MusicOffsetWatch* watch, uint32_t showMs) {
    watch->nextMs = showMs;
}

void WatchMusicOffset(MusicOffsetWatch* watch, FSOUND_STREAM* stream, uint32_t clockMs) {
    if (!watch->enabled || stream == nullptr || clockMs < watch->nextMs)
        return;
    double heard = 0;
    if (!platform::MusicHeardMs(stream, &heard))
        return;  // the output has not taken its first buffer yet
    // Moves on to the next whole second, from 2350 to 3000, and only after a reading succeeded, so
    // a failed one is tried again at the next frame.
    watch->nextMs = (clockMs / 1000 + 1) * 1000;
    std::fprintf(stderr,
                 "lockstep: %s: music heard at %.1f ms, show clock at %u ms: %.1f ms apart\n",
                 platform::kSubjectSound, heard, clockMs, heard - clockMs);
}
