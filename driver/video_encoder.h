// A video file of RGB frames at a fixed rate with stereo sound, written through
// the FFmpeg libraries as an encoding preset says (encoding_preset.h): H.264 in
// yuv420p, or FFV1 in planar RGB, which keeps every pixel; AAC or FLAC.
//
// Open checks that both encoders exist and that the container holds their
// streams, before any frame is known, so that a run can fail at once; it writes
// into a file the caller made and keeps (output_file.h), never opening one by
// name, so that nothing of FFmpeg's follows a link or takes another's file; the streams are set up
// with the first frame's size. Every call returns false with a reason on failure; after a failure
// only Close is of use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/chapters.h"

#include "driver/encoding_preset.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVCodec;
struct AVFrame;
struct AVPacket;
struct AVAudioFifo;
struct AVStream;
struct AVDictionary;
struct SwsContext;
struct SwrContext;
struct AVIOContext;
struct AVCodecParameters;

struct VideoEncoderSettings {
    int fd = -1;                // the file written, open for reading and writing
    std::string containerName;  // chooses the container by its ending ("x.mp4")
    int framesPerSecond = 60;
    // 0: a video without sound, with no audio stream at all.
    int sampleRate = kRecordSampleRate;
    EncodingPreset preset = DefaultEncodingPreset();
    // Written into the file as its chapters (milliseconds from its start).
    std::vector<Chapter> chapters;
    // The file's comment, when not empty (a piece of a recording says there
    // which piece it is, piece_tag.h).
    std::string comment;
};

class VideoEncoder {
  public:
    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    ~VideoEncoder() { Close(); }

    bool Open(const VideoEncoderSettings& settings, std::string* error);
    // The next frame: width x height RGB bytes, top row first. The first call
    // fixes the size for the whole file.
    bool AddFrame(const uint8_t* rgb, uint32_t width, uint32_t height, std::string* error);
    // In place of AddFrame: video encoded elsewhere (the pieces of a recording),
    // copied packet by packet without being decoded. The first call sets the
    // stream up from parameters; each packet's times count frames
    // (1 / framesPerSecond).
    bool AddVideoPacket(const AVCodecParameters* parameters, AVPacket* packet, std::string* error);
    // count more stereo samples, following the ones before without a gap.
    bool AddSound(const float* left, const float* right, int count, std::string* error);
    // Drains both encoders, writes the index (moved to the front) and closes.
    bool Finish(std::string* error);
    // Closes whatever is open without finishing; the file stays as far as it came.
    void Close();

    int64_t FramesWritten() const { return framesIn_; }

  private:
    bool AddChapters(std::string* error);
    bool StartStreams(uint32_t width, uint32_t height, std::string* error);
    bool StartCopiedStreams(const AVCodecParameters* parameters, std::string* error);
    bool WriteHeader(std::string* error);
    bool OpenVideo(uint32_t width, uint32_t height, std::string* error);
    bool OpenAudio(std::string* error);
    void SetVideoRate(AVDictionary** options);
    bool OpenConverter(std::string* error);
    bool MakeSoundFrame(AVFrame* frame, int format, int count, std::string* error);
    bool EncodeAudioFrames(bool flush, std::string* error);
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error);
    bool CheckContainer(std::string* error);
    bool AttachFile(std::string* error);
    void DetachFile();

    VideoEncoderSettings settings_;
    AVFormatContext* format_ = nullptr;
    const AVCodec* videoCodec_ = nullptr;
    const AVCodec* audioCodec_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVFrame* floats_ = nullptr;  // the samples as they wait, when the codec takes others
    SwrContext* converter_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    SwsContext* scaler_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int64_t framesIn_ = 0;
    int64_t samplesIn_ = 0;
    bool headerWritten_ = false;
};

// An FFmpeg error code in words.
std::string FfmpegError(int code);
