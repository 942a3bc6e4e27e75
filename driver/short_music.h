// The music is meant to last the whole show: one that decodes to less (a cut or
// damaged file) leaves the rest of a run or a recording silent, which is said
// once, with the length it has.
#pragma once

#include <cstdint>
#include <string>

struct FSOUND_STREAM;

// Whether music ending at endMs falls short of a run that goes on to untilMs:
// by more than the rounding of a position, so that music of exactly the show's
// length is never taken for short.
bool MusicEndsEarly(int64_t endMs, uint32_t untilMs);
// The one line for it, about the music file at path.
void SayMusicEndsEarly(const std::string& path, int64_t endMs);
// A run on screen: asks the sound layer whether the music ended by itself and
// says so once when it ended before elapsedMs reached the show's end.
void CheckMusicEnd(FSOUND_STREAM* stream, const char* showPath);
