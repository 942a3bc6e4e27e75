// The show's MP3 decoded through the FFmpeg libraries into stereo float samples
// at one rate, from its first sample on, so that sample n plays at show time
// n / rate exactly.
//
// An MP3 starts late by the encoder's delay plus the decoder's own. A file with
// an Info/LAME tag says how long; libavformat reads it and the decoder drops that
// many samples itself. A file without the tag is taken to come from LAME at its
// usual delay, which is dropped here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// LAME's encoder delay at 44.1 kHz (lame_get_encoder_delay) and the layer III
// decoder's delay of 528 + 1 samples, as every tag-reading decoder counts them.
inline constexpr int kLameEncoderDelay = 576;
inline constexpr int kMp3DecoderDelay = 529;

class MusicDecoder {
  public:
    MusicDecoder() = default;
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;
    ~MusicDecoder() { Close(); }

    bool Open(const std::string& path, int sampleRate, std::string* error);
    // Discards the next count samples.
    bool Skip(int64_t count, std::string* error);
    // The next count samples into left and right (resized to count); past the
    // end of the music they are silence.
    bool Read(int count, std::vector<float>* left, std::vector<float>* right, std::string* error);
    void Close();

    // Whether the file's own tag told the delay (known once a sample was read).
    bool TaggedDelay() const { return taggedDelay_; }
    // Whether a Skip or Read asked for samples past the end of the music, and
    // then how many samples it decoded to in all.
    bool RanOut() const { return ranOut_; }
    int64_t Length() const { return decoded_; }

  private:
    // Decodes until at least count samples wait, or the music has ended.
    bool Fill(size_t count, std::string* error);
    bool TakeFrame(std::string* error);
    void Compact();

    std::string path_;
    int sampleRate_ = 44100;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    bool firstPacket_ = true;
    bool taggedDelay_ = false;
    bool ended_ = false;
    bool ranOut_ = false;
    int64_t decoded_ = 0;  // samples kept since the first
    int64_t toDrop_ = 0;
    std::vector<float> left_, right_;  // decoded, not yet taken
    size_t taken_ = 0;                 // samples of left_ and right_ already taken
};
