// A --record run: each frame read back from the back buffer into a video file,
// with the music of the same show times beside it.
//
// Video frame k shows show time from + k x 1000 / fps. The show's clock counts
// whole milliseconds, so where 1000 / fps is not whole the frame's clock reading
// is that time rounded to the nearest millisecond, worked out from k each time:
// the rounding never adds up, and at 120 fps or less two frames are always at
// least 8 ms apart, so no frame is dropped or shown twice. The sound is cut at
// the exact times, so it never drifts from the picture.
//
// The file is written as FILE.part and renamed to FILE once complete, so that
// FILE never names a file that stopped half way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/encoding_preset.h"
#include "driver/music_decoder.h"
#include "driver/output_file.h"
#include "driver/video_encoder.h"
#include "platform/d3d7.h"

struct AVCodecParameters;
struct AVPacket;

struct RecordSettings {
    std::string path;
    uint32_t framesPerSecond = 60;
    uint32_t fromMs = 0;
    uint32_t toMs = 0;
    EncodingPreset preset = DefaultEncodingPreset();
    // Without it (--mute) the file has no sound and the music is not read.
    bool music = true;
    // Only the frames [firstFrame, endFrame) of the range (endFrame -1: to its
    // end), for a piece of a recording (record_pieces.h), which says so in its
    // comment.
    int64_t firstFrame = 0;
    int64_t endFrame = -1;
    std::string comment;
};

// The clock reading of video frame k.
uint32_t RecordFrameTimeMs(const RecordSettings& settings, int64_t k);
// Frames whose show time lies in [fromMs, toMs).
int64_t RecordFrameCount(const RecordSettings& settings);
// The name written while the recording runs.
std::string PartialPath(const std::string& path);

class Recording {
  public:
    // Creates FILE.part (refused when another recording has it) and opens the
    // music; false with the file that failed
    // and the reason.
    bool Start(const RecordSettings& settings, const std::string& musicPath, std::string* subject,
               std::string* error);
    // The next frame from the back buffer, with its share of the music.
    bool AddFrame(IDirectDrawSurface7* backBuffer, std::string* error);
    // The next frame as a packet encoded elsewhere (a piece's), copied as it
    // is (VideoEncoder::AddVideoPacket), with its share of the music.
    bool AddPacket(const AVCodecParameters* parameters, AVPacket* packet, std::string* error);
    // Completes the file and gives it its name.
    bool Finish(std::string* error);
    // Closes what is open and removes FILE.part.
    void Abandon();

    bool Done() const { return frames_ >= frameCount_; }
    // Frames added so far, of FrameCount.
    int64_t Frames() const { return frames_; }
    int64_t FrameCount() const { return frameCount_; }
    const std::string& Path() const { return settings_.path; }
    // Where the frames recorded end.
    uint32_t EndMs() const;
    // Where the whole range begins (a piece's first frame may come later).
    uint32_t RangeFromMs() const { return settings_.fromMs; }
    // The clock reading of the range's first frame after ms (ms at least
    // RangeFromMs).
    uint32_t FrameTimeAfterMs(uint32_t ms) const;
    uint32_t NextFrameMs() const { return RecordFrameTimeMs(settings_, first_ + frames_); }
    // The RGB pixels of the frame added last.
    const std::vector<uint8_t>& LastFrameRgb() const { return rgb_; }

  private:
    // Samples of [from, to) due by the end of video frame k.
    int64_t SamplesThrough(int64_t k) const;
    // Once, when the music ends before the recording does.
    void SayIfTheMusicRanOut();
    // The music of the frame just added.
    bool AddSoundOfFrame(std::string* error);

    RecordSettings settings_;
    VideoEncoder encoder_;
    MusicDecoder music_;
    std::vector<uint8_t> rgb_;
    std::vector<float> left_, right_;
    int64_t first_ = 0;
    int64_t frames_ = 0;
    int64_t frameCount_ = 0;
    int64_t samples_ = 0;
    OutputFile file_;
    std::string musicPath_;
    bool musicShortSaid_ = false;
};
