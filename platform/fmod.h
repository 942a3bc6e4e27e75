// The part of the version-3 sound library interface the show uses, over SDL2_mixer:
// one MP3 stream, decoded while it plays (never decoded whole first).
#pragma once

#include "platform/d3dtypes.h"

struct FSOUND_STREAM;

constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_WINMM = 1;
constexpr int FSOUND_OUTPUT_DSOUND = 2;
constexpr int FSOUND_FREE = -1;

// Each returns TRUE (non-zero) on success, FALSE on failure, as the library does.
signed char FSOUND_SetOutput(int outputType);
signed char FSOUND_SetDriver(int driver);
signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags);
void FSOUND_Close();

// path uses the show's backslashes; it is resolved like every data path.
FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode);
// Returns the channel that plays the stream, or -1.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Moves the stream to ms milliseconds from its start: at once while it plays,
// else from where the next Stream_Play starts it.
signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms);
// Stops the stream where it plays (a pause: Stream_SetTime and Stream_Play go on
// from any point).
signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream);
// Where the stream plays, in milliseconds from its start; 0 when it does not.
int FSOUND_Stream_GetTime(FSOUND_STREAM* stream);
signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);

namespace platform {

// Why the last sound call that failed did fail, in words naming the file or the
// device (empty when none failed), so that the caller can report it in one line.
const char* SoundError();

// Whether the playing stream's music came to its end by itself (not closed or
// halted by a call), and then where it ended, in ms of the music: how long it
// decodes to. A decoder's own idea of the length (a tag's frame count) is not
// asked, as a cut file keeps the tag of the whole.
bool MusicEnded(FSOUND_STREAM* stream, int* endMs);

// Where in the playing stream's music the sound output is now, in ms: what the
// output has taken from the mixer since Stream_Play, less what waits queued
// in the device, counted on from the last buffer it took by the time since
// (where it was started until the output takes its first buffer). False when
// the stream does not play or the output takes nothing (no sound).
bool MusicHeardMs(FSOUND_STREAM* stream, double* ms);

}  // namespace platform
