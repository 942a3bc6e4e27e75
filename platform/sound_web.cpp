// The version-3 sound library calls in a web page, over the page's own audio
// (web/music.js): the page decodes the music whole while it loads, and the
// browser's audio thread plays it, so a busy frame on the page's one thread can
// neither starve the output nor skip any of it. While the music plays, the real
// clock follows the position of the samples being heard, so the picture drawn
// for a reading goes with the sound heard at it, however late frames come.
//
// The page holds a played stream until the viewer's gesture lets the sound
// start; the clock holds with it.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/fmod.h"
#include "platform/mmsystem.h"

// The page's side; each returns at once.
EM_JS(int, lockstep_music_ready, (), { return Module.music && Module.music.ready() ? 1 : 0; });
// The decoded music of the file at path: an id above 0, or 0 with the reason
// left for lockstep_music_error.
EM_JS(int, lockstep_music_open, (const char* path),
      { return Module.music.open(UTF8ToString(path)); });
EM_JS(char*, lockstep_music_error, (), {
    const text = Module.music.lastError || "not decoded by the page";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(void, lockstep_music_play, (int id, int startMs), { Module.music.play(id, startMs); });
EM_JS(void, lockstep_music_stop, (), { Module.music.stop(); });
// Milliseconds of the music heard so far, counted from its start; the start
// position while nothing is heard yet.
EM_JS(double, lockstep_music_heard_ms, (), { return Module.music.heardMs(); });
// The length of the playing music in ms once it has been heard to its end, else -1.
EM_JS(double, lockstep_music_ended_ms, (), { return Module.music.endedMs(); });

struct FSOUND_STREAM {
    int id = 0;
    int startMs = 0;  // where Stream_Play starts it
};

namespace {

int gOutput = FSOUND_OUTPUT_DSOUND;
bool gInitialised = false;
FSOUND_STREAM* gPlaying = nullptr;
std::vector<FSOUND_STREAM*> gStreams;
std::string gError;

bool IsOpen(FSOUND_STREAM* stream) {
    return stream != nullptr &&
           std::find(gStreams.begin(), gStreams.end(), stream) != gStreams.end();
}

DWORD HeardMs() {
    return static_cast<DWORD>(lockstep_music_heard_ms());
}

void Stop() {
    if (gPlaying == nullptr)
        return;
    if (gPlaying->id > 0) {
        lockstep_music_stop();
        platform::FollowRealClock(nullptr);
    }
    gPlaying = nullptr;
}

}  // namespace

signed char FSOUND_SetOutput(int outputType) {
    if (gInitialised || outputType < FSOUND_OUTPUT_NOSOUND || outputType > FSOUND_OUTPUT_DSOUND)
        return FALSE;
    gOutput = outputType;
    return TRUE;
}

signed char FSOUND_SetDriver(int driver) {
    return (!gInitialised && driver == 0) ? TRUE : FALSE;
}

signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags) {
    (void)flags;
    if (gInitialised || mixRate <= 0 || maxChannels <= 0)
        return FALSE;
    if (gOutput != FSOUND_OUTPUT_NOSOUND && !lockstep_music_ready()) {
        gError = "the page has no audio output (the browser offers no Web Audio)";
        return FALSE;
    }
    gInitialised = true;
    return TRUE;
}

void FSOUND_Close() {
    Stop();
    for (FSOUND_STREAM* stream : gStreams)
        stream->id = 0;
    gInitialised = false;
}

FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode) {
    (void)mode;
    if (!gInitialised || path == nullptr) {
        gError = "the sound library is not started";
        return nullptr;
    }
    const std::string resolved = platform::ResolveDataPath(path);
    if (resolved.empty()) {
        gError = "no such file";
        return nullptr;
    }
    int id = 0;
    if (gOutput != FSOUND_OUTPUT_NOSOUND) {
        id = lockstep_music_open(resolved.c_str());
        if (id <= 0) {
            char* why = lockstep_music_error();
            gError = std::string("not playable music (") + why + ")";
            free(why);
            return nullptr;
        }
    }
    auto* stream = new FSOUND_STREAM{id, 0};
    gStreams.push_back(stream);
    return stream;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    (void)channel;
    if (!gInitialised || !IsOpen(stream))
        return -1;
    Stop();
    gPlaying = stream;
    if (stream->id > 0) {
        lockstep_music_play(stream->id, stream->startMs);
        platform::FollowRealClock(HeardMs);
    }
    return 0;
}

signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms) {
    if (!IsOpen(stream) || ms < 0)
        return FALSE;
    stream->startMs = ms;
    if (gPlaying == stream && stream->id > 0) {
        // The page's sources play once from where they start: a move is a new start.
        lockstep_music_play(stream->id, ms);
        platform::FollowRealClock(HeardMs);
    }
    return TRUE;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
    if (!IsOpen(stream) || gPlaying != stream || stream->id <= 0)
        return 0;
    return static_cast<int>(HeardMs());
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
    if (!IsOpen(stream))
        return FALSE;
    if (gPlaying == stream)
        Stop();
    return TRUE;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    if (!IsOpen(stream))
        return FALSE;
    if (gPlaying == stream)
        Stop();
    std::erase(gStreams, stream);
    delete stream;
    return TRUE;
}

namespace platform {

const char* SoundError() {
    return gError.c_str();
}

bool MusicEnded(FSOUND_STREAM* stream, int* endMs) {
    if (!IsOpen(stream) || gPlaying != stream || stream->id <= 0)
        return false;
    const double ended = lockstep_music_ended_ms();
    if (ended < 0)
        return false;
    *endMs = static_cast<int>(ended + 0.5);
    return true;
}

// The page's clock follows the music heard itself (web/README.md measures it).
bool MusicHeardMs(FSOUND_STREAM*, double*) {
    return false;
}

}  // namespace platform

#endif  // __EMSCRIPTEN__
