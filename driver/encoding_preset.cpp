/*
 * Answers questions about a constant table of encoder settings: which entry a name means, whether
 * a path's ending suits an entry, and what bit rate a frame size gives. Lookups return a pointer
 * or reference into the table itself, so the caller owns nothing. Names are matched exactly, but
 * path endings regardless of case.
 */
#include "driver/encoding_preset.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Web: what video sites ask for (closed groups of half a second, two B-frames,
// AAC-LC at 48 kHz). Party: about 30 Mb/s at 1440 x 1080 and 60 frames a
// second, well above what a compo screen's player needs, so that the show's
// fast cuts and noise never starve. Master: FFV1 keeps the RGB pixels exactly.
const EncodingPreset kPresets[] = {
    {.kind = EncodingPresetKind::kWeb,
     .name = "web",
     .videoEncoder = "libx264",
     .audioEncoder = "aac",
     .bitsPerPixel = 0.0,
     .constantRateFactor = 18,
     .keyFrameSeconds = 0.5,
     .bFrames = 2,
     .audioBitRate = 320000,
     .defaultHeight = 0,
     .endings = {".mp4", ".m4v", ".mov"}},
    {.kind = EncodingPresetKind::kMaster,
     .name = "master",
     .videoEncoder = "ffv1",
     .audioEncoder = "flac",
     .bitsPerPixel = 0.0,
     .constantRateFactor = 0,
     .keyFrameSeconds = 0.0,
     .bFrames = 0,
     .audioBitRate = 0,
     .defaultHeight = 0,
     .endings = {".mkv"}},
    {.kind = EncodingPresetKind::kParty,
     .name = "party",
     .videoEncoder = "libx264",
     .audioEncoder = "aac",
     .bitsPerPixel = 0.32,
     .constantRateFactor = 0,
     .keyFrameSeconds = 0.5,
     .bFrames = 2,
     .audioBitRate = 320000,
     .defaultHeight = 1080,
     .endings = {".mp4", ".mov"}},
};

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char from a non-ASCII name can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The strict > refuses a name that is only an ending, such as ".mp4", and keeps the
    // subtraction from wrapping.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const EncodingPreset* FindEncodingPreset(const std::string& name) {
    for (const EncodingPreset& preset : kPresets)
        if (name == preset.name)
            return &preset;
    return nullptr;
}

const EncodingPreset& DefaultEncodingPreset() {
    // The default is whichever entry stands first, so reordering the table changes it.
    return kPresets[0];
}

std::string EncodingPresetNames() {
    // Written by hand, not built from the table: a preset added there must be added here too.
    return "web, master or party";
}

bool FitsEncodingPreset(const EncodingPreset& preset, const std::string& path, std::string* why) {
    // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = Lower(path.substr(path.find_last_of('/') + 1));
    for (const std::string& ending : preset.endings)
        if (EndsWith(name, ending))
            return true;
    std::string list;
    // Three endings read ".mp4, .m4v or .mov", a single one just ".mkv".
    for (size_t i = 0; i < preset.endings.size(); ++i)
        list += (i == 0 ? "" : i + 1 == preset.endings.size() ? " or " : ", ") + preset.endings[i];
    const size_t dot = name.find_last_of('.');
    *why = std::string("the ") + preset.name + " preset writes " + list + " files, not " +
           (dot == std::string::npos || dot == 0 ? std::string("a name without one")
                                                 : name.substr(dot));
    return false;
}

bool SomePresetWrites(const std::string& path) {
    // Filled on each mismatch and then dropped; FitsEncodingPreset needs somewhere to write its
    // reason.
    std::string why;
    for (const EncodingPreset& preset : kPresets)
        if (FitsEncodingPreset(preset, path, &why))
            return true;
    return false;
}

int64_t EncodingPresetBitRate(const EncodingPreset& preset, uint32_t width, uint32_t height,
                              uint32_t framesPerSecond) {
    // The product is a double from the first factor on, so it cannot overflow 32 bits: 0.32 * 1440
    // * 1080 * 60 gives 29859840.
    return static_cast<int64_t>(
        std::llround(preset.bitsPerPixel * double(width) * height * framesPerSecond));
}
