#include "driver/recording.h"

#include <algorithm>
#include <cstdio>

#include "driver/chapters.h"
#include "driver/interrupt.h"
#include "driver/short_music.h"
#include "driver/stills.h"

uint32_t RecordFrameTimeMs(const RecordSettings& settings, int64_t k) {
    const int64_t fps = settings.framesPerSecond;
    return settings.fromMs + static_cast<uint32_t>((2 * k * 1000 + fps) / (2 * fps));
}

int64_t RecordFrameCount(const RecordSettings& settings) {
    if (settings.toMs <= settings.fromMs || settings.framesPerSecond == 0)
        return 0;
    // The first k whose exact time from + k x 1000 / fps reaches to.
    const int64_t span = settings.toMs - settings.fromMs;
    const int64_t fps = settings.framesPerSecond;
    return (span * fps + 999) / 1000;
}

std::string PartialPath(const std::string& path) {
    return path + ".part";
}

uint32_t Recording::EndMs() const {
    return std::min(settings_.toMs, RecordFrameTimeMs(settings_, first_ + frameCount_));
}

uint32_t Recording::FrameTimeAfterMs(uint32_t ms) const {
    const int64_t fps = settings_.framesPerSecond;
    int64_t k = std::max<int64_t>(0, (int64_t(ms) - settings_.fromMs) * fps / 1000 - 1);
    while (RecordFrameTimeMs(settings_, k) <= ms)
        ++k;
    return RecordFrameTimeMs(settings_, k);
}

int64_t Recording::SamplesThrough(int64_t k) const {
    const int64_t span = settings_.toMs - settings_.fromMs;
    const int64_t total = (span * kRecordSampleRate + 500) / 1000;
    if (k + 1 >= RecordFrameCount(settings_))
        return total;
    const int64_t fps = settings_.framesPerSecond;
    return std::min(total, ((k + 1) * 2 * kRecordSampleRate + fps) / (2 * fps));
}

bool Recording::Start(const RecordSettings& settings, const std::string& musicPath,
                      std::string* subject, std::string* error) {
    settings_ = settings;
    const int64_t whole = RecordFrameCount(settings);
    first_ = std::clamp<int64_t>(settings.firstFrame, 0, whole);
    frames_ = 0;
    samples_ = 0;
    frameCount_ = (settings.endFrame < 0 ? whole : std::min(whole, settings.endFrame)) - first_;
    frameCount_ = std::max<int64_t>(frameCount_, 0);
    if (!file_.Create(settings.path, "recording", error)) {
        *subject = settings.path;
        return false;
    }
    VideoEncoderSettings video;
    video.fd = file_.Descriptor();
    video.containerName = settings.path;
    video.framesPerSecond = static_cast<int>(settings.framesPerSecond);
    video.sampleRate = settings.music ? kRecordSampleRate : 0;
    // A piece's chapters come with the joined file.
    if (settings.comment.empty())
        video.chapters = RecordingChapters(settings.fromMs, settings.toMs);
    video.preset = settings.preset;
    video.comment = settings.comment;
    // A name that another preset writes is answered by the preset; one that no
    // preset writes by what its container cannot hold, when it cannot.
    std::string why;
    const bool opened = encoder_.Open(video, error);
    const bool fits = FitsEncodingPreset(settings.preset, settings.path, &why);
    if (!fits && (opened || SomePresetWrites(settings.path)))
        *error = why;
    if (!opened || !fits) {
        *subject = settings.path;
        Abandon();
        return false;
    }
    musicPath_ = musicPath;
    musicShortSaid_ = false;
    if (!settings.music)
        return true;
    const int64_t firstSample = (int64_t(settings.fromMs) * kRecordSampleRate + 500) / 1000;
    if (!music_.Open(musicPath, kRecordSampleRate, error) || !music_.Skip(firstSample, error)) {
        *subject = musicPath;
        Abandon();
        return false;
    }
    SayIfTheMusicRanOut();  // a start past its end
    return true;
}

bool Recording::AddFrame(IDirectDrawSurface7* backBuffer, std::string* error) {
    uint32_t width = 0, height = 0;
    if (!ReadFrameRgb(backBuffer, &rgb_, &width, &height, error))
        return false;
    if (!encoder_.AddFrame(rgb_.data(), width, height, error))
        return false;
    return AddSoundOfFrame(error);
}

bool Recording::AddPacket(const AVCodecParameters* parameters, AVPacket* packet,
                          std::string* error) {
    return encoder_.AddVideoPacket(parameters, packet, error) && AddSoundOfFrame(error);
}

bool Recording::AddSoundOfFrame(std::string* error) {
    const int64_t through = SamplesThrough(first_ + frames_);
    ++frames_;
    if (!settings_.music)
        return true;
    const int count = static_cast<int>(through - samples_);
    if (count <= 0)
        return true;
    if (!music_.Read(count, &left_, &right_, error))
        return false;
    SayIfTheMusicRanOut();
    samples_ = through;
    return encoder_.AddSound(left_.data(), right_.data(), count, error);
}

void Recording::SayIfTheMusicRanOut() {
    if (musicShortSaid_ || !music_.RanOut())
        return;
    musicShortSaid_ = true;
    const int64_t endMs = (music_.Length() * 1000 + kRecordSampleRate / 2) / kRecordSampleRate;
    if (MusicEndsEarly(endMs, settings_.toMs))
        SayMusicEndsEarly(musicPath_, endMs);
}

bool Recording::Finish(std::string* error) {
    if (!encoder_.Finish(error)) {
        Abandon();
        return false;
    }
    music_.Close();
    // A signal while the file was finished: the run ends without it.
    if (InterruptSignal() != 0) {
        Abandon();
        *error = "interrupted";
        return false;
    }
    return file_.Commit(error);
}

void Recording::Abandon() {
    encoder_.Close();
    music_.Close();
    file_.Discard();
}
