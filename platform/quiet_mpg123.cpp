// libmpg123, which SDL2_mixer decodes MP3 files with, prints notes of its own
// on standard error ("Warning: Xing stream size off by more than 1%", "Note:
// Illegal Audio-MPEG-Header") for every handle made without MPG123_QUIET, and
// SDL2_mixer makes its handles so, with no say left to its caller. The handles
// are made through mpg123_new, which this program defines over the library's:
// the library's own makes the handle, which is made quiet before SDL2_mixer
// sees it. What such a note would tell is said in the program's own lines: a
// stream that cannot be opened, music that ends before the show.
#include "platform/quiet_mpg123.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

#include <dlfcn.h>
#include <mpg123.h>

extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error) {
    using New = mpg123_handle* (*)(const char*, int*);
    using Param = int (*)(mpg123_handle*, enum mpg123_parms, long, double);
    static const auto made = reinterpret_cast<New>(dlsym(RTLD_NEXT, "mpg123_new"));
    static const auto param = reinterpret_cast<Param>(dlsym(RTLD_NEXT, "mpg123_param"));
    if (made == nullptr) {
        if (error != nullptr)
            *error = MPG123_ERR;
        return nullptr;
    }
    mpg123_handle* handle = made(decoder, error);
    if (handle != nullptr && param != nullptr)
        param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return handle;
}

#endif  // a browser's SDL2_mixer decodes MP3 without libmpg123

namespace platform {

void KeepMpg123Quiet() {
    // Nothing to do at run time: calling this keeps the file, and with it the
    // definition above, in every program that plays music.
}

}  // namespace platform
