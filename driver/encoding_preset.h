// How a recording is encoded, named by what it is for, as ffmpeg users know
// presets: web (a video site: H.264 High at a constant quality, AAC-LC), master
// (lossless, for editors and archives: FFV1 in RGB with FLAC, in Matroska) and
// party (a big screen: H.264 High at a constant high rate, AAC, 1080 lines).
//
// The file's ending chooses the container, so each preset names the endings it
// can be written under; a name that does not fit is refused before any frame
// is drawn. AAC goes only where the container says how many samples of its
// start to skip (Matroska, as FFmpeg writes it, would leave the sound 1024
// samples late).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EncodingPresetKind { kWeb, kMaster, kParty };

struct EncodingPreset {
    EncodingPresetKind kind;
    const char* name;  // as --preset takes it
    const char* videoEncoder;
    const char* audioEncoder;
    // 0: a constant quality (constantRateFactor); otherwise bits a second per
    // pixel of one second of frames, held constant.
    double bitsPerPixel;
    int constantRateFactor;
    // Key frames every this share of a second (0: every frame is one), each
    // starting a closed group; B-frames between references.
    double keyFrameSeconds;
    int bFrames;
    int64_t audioBitRate;  // 0 for a lossless codec
    // The height drawn when --size does not say (0: the show's own scale).
    uint32_t defaultHeight;
    std::vector<std::string> endings;  // ".mp4", first the usual one
};

inline constexpr int kRecordSampleRate = 48000;

// The preset named, or nullptr.
const EncodingPreset* FindEncodingPreset(const std::string& name);
const EncodingPreset& DefaultEncodingPreset();
// "web, master or party": the names, for help and messages.
std::string EncodingPresetNames();
// Whether path ends in one of the preset's endings; if not, why not in words.
bool FitsEncodingPreset(const EncodingPreset& preset, const std::string& path, std::string* why);
// Whether any preset writes files of path's ending.
bool SomePresetWrites(const std::string& path);
// The preset's video bit rate for frames of this size and rate (0: constant quality).
int64_t EncodingPresetBitRate(const EncodingPreset& preset, uint32_t width, uint32_t height,
                              uint32_t framesPerSecond);
