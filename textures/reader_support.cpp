#include "textures/reader_support.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/open_for_reading.h"
#include "platform/report.h"

namespace textures_detail {

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    platform::ReadableFile file = platform::OpenDataFileForReading(path);
    if (!file) {
        Refuse(platform::FileSubject(path).c_str(), "cannot be opened: %s", file.Reason().c_str());
        return false;
    }
    bytes->clear();
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()) == 0)
        return true;
    const int why = errno;
    Refuse(platform::FileSubject(path).c_str(), "read error: %s", std::strerror(why));
    return false;
}

HRESULT Refuse(const char* name, const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    platform::Report(name != nullptr ? name : "(image)", "%s", reason);
    return E_FAIL;
}

bool SizeAcceptable(int64_t width, int64_t height, int64_t maxPixels) {
    const int64_t cap = maxPixels < kMaxImagePixels ? maxPixels : kMaxImagePixels;
    return width > 0 && height > 0 && width <= cap && height <= cap && width * height <= cap;
}

uint32_t* AllocatePixels(int64_t width, int64_t height) {
    return static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(width * height), sizeof(uint32_t)));
}

uint8_t* AllocateValues(int64_t width, int64_t height) {
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width * height), 1));
}

}  // namespace textures_detail
