// The browser build has no FFmpeg: a --record run there stops at its start with
// this reason instead of encoding. Everything else of the driver is the same.
#include "driver/music_decoder.h"
#include "driver/video_encoder.h"

namespace {
constexpr const char* kNoFfmpeg = "recordings need FFmpeg, which the web build does not have";
}

bool MusicDecoder::Open(const std::string& path, int sampleRate, std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool MusicDecoder::Skip(int64_t count, std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool MusicDecoder::Read(int count, std::vector<float>* left, std::vector<float>* right,
                        std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

void MusicDecoder::Close() {}

bool VideoEncoder::Open(const VideoEncoderSettings& settings, std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool VideoEncoder::AddFrame(const uint8_t* rgb, uint32_t width, uint32_t height,
                            std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool VideoEncoder::AddVideoPacket(const AVCodecParameters* parameters, AVPacket* packet,
                                  std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool VideoEncoder::AddSound(const float* left, const float* right, int count, std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

bool VideoEncoder::Finish(std::string* error) {
    *error = kNoFfmpeg;
    return false;
}

void VideoEncoder::Close() {}
