// How far the music heard is from the show's clock, for measuring a run on
// screen: with LOCKSTEP_MUSIC_OFFSET=1 every second of show time played (and
// the first frame after each seek or resume) prints
// `lockstep: sound: music heard at M ms, show clock at C ms: D ms apart`.
// It is not in --help: it is for measuring the program, not for watching.
#pragma once

#include <cstdint>

#include "platform/fmod.h"

struct MusicOffsetWatch {
    bool enabled = false;
    uint32_t nextMs = 0;  // the show time of the next line
};

MusicOffsetWatch StartMusicOffsetWatch();
// After the music (re)started at showMs: a line at the first frame.
void MusicRestarted(MusicOffsetWatch* watch, uint32_t showMs);
// At a frame played on the real clock, the clock reading clockMs.
void WatchMusicOffset(MusicOffsetWatch* watch, FSOUND_STREAM* stream, uint32_t clockMs);
