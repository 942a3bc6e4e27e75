// Encodes with one fixed LAME set-up; everything that could vary between runs
// (ID3 tags, the reservoir of a previous stream) is off or fresh for each
// encoding. The Info/LAME frame at the start is on: it carries the encoder's
// delay and padding, so gapless decoders (libmpg123, which SDL2_mixer uses)
// give back sample 0 of the score at time 0 and hits sound on their events.
#include "tools/content/music_encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "tools/content/music_dsp.h"

namespace content::music {
namespace {

struct LameCloser {
    void operator()(lame_global_flags* f) const { lame_close(f); }
};
using Lame = std::unique_ptr<lame_global_flags, LameCloser>;

void Quiet(const char*, va_list) {}

Lame OpenEncoder() {
    Lame lame(lame_init());
    if (!lame)
        throw std::runtime_error("music: lame_init failed");
    lame_global_flags* f = lame.get();
    lame_set_errorf(f, Quiet);
    lame_set_debugf(f, Quiet);
    lame_set_msgf(f, Quiet);
    lame_set_num_channels(f, 2);
    lame_set_in_samplerate(f, kSampleRate);
    lame_set_out_samplerate(f, kSampleRate);
    lame_set_mode(f, JOINT_STEREO);
    lame_set_VBR(f, vbr_off);
    lame_set_brate(f, 160);
    lame_set_quality(f, 7);  // fast psychoacoustics: the whole generator must stay quick
    lame_set_bWriteVbrTag(f, 1);
    lame_set_write_id3tag_automatic(f, 0);
    if (lame_init_params(f) < 0)
        throw std::runtime_error("music: lame_init_params failed");
    return lame;
}

}  // namespace

std::vector<unsigned char> EncodeMp3(const std::vector<float>& left,
                                     const std::vector<float>& right) {
    Lame lame = OpenEncoder();
    constexpr int kChunk = 1152 * 32;
    std::vector<unsigned char> chunk(kChunk + kChunk / 4 + 7200);
    std::vector<unsigned char> mp3;
    const size_t frames = left.size() < right.size() ? left.size() : right.size();
    for (size_t at = 0; at < frames; at += kChunk) {
        const int n = static_cast<int>(frames - at < kChunk ? frames - at : kChunk);
        const int bytes =
            lame_encode_buffer_ieee_float(lame.get(), left.data() + at, right.data() + at, n,
                                          chunk.data(), static_cast<int>(chunk.size()));
        if (bytes < 0)
            throw std::runtime_error("music: LAME encoding failed");
        mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + bytes);
    }
    const int tail = lame_encode_flush(lame.get(), chunk.data(), static_cast<int>(chunk.size()));
    if (tail < 0)
        throw std::runtime_error("music: LAME flush failed");
    mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + tail);
    // The stream began with a blank frame held for the tag; it is filled now
    // that the delay, padding and length are known.
    const size_t tag = lame_get_lametag_frame(lame.get(), chunk.data(), chunk.size());
    if (tag == 0 || tag > chunk.size() || tag > mp3.size())
        throw std::runtime_error("music: LAME gave no Info tag frame");
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(tag), mp3.begin());
    return mp3;
}

}  // namespace content::music
