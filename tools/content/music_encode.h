// MP3 encoding of the finished mix with libmp3lame.
#pragma once

#include <cstddef>
#include <vector>

namespace content::music {

// Encodes stereo float samples (in [-1, 1], 44.1 kHz) as constant 160 kbit/s
// joint-stereo MP3 frames without ID3 or VBR/Info tags, so the bytes depend
// only on the samples. Throws std::runtime_error when LAME fails.
std::vector<unsigned char> EncodeMp3(const std::vector<float>& left,
                                     const std::vector<float>& right);

}  // namespace content::music
