// A recorded video opened again through the FFmpeg libraries, as a player would:
// every video frame as RGB and the whole sound track as stereo floats.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct VideoFile {
    std::string error;  // empty when the file was read to its end
    std::string videoCodec, audioCodec, pixelFormat;
    std::string videoProfile, audioProfile;  // "High", "LC"; empty when the codec has none
    std::string container;                   // "matroska,webm", "mov,mp4,..."
    std::vector<size_t> keyFrames;           // indices of the frames that are key frames
    int width = 0, height = 0;
    int sampleRate = 0;
    double soundStreamSeconds = 0;             // as the container gives it
    std::vector<std::vector<uint8_t>> frames;  // RGB rows, top row first
    std::vector<double> frameSeconds;          // each frame's time as the file gives it
    std::vector<float> left, right;
    struct Chapter {
        int64_t startMs, endMs;
        std::string title;
    };
    std::vector<Chapter> chapters;  // as the container lists them

    // The decoded sound, which runs on by the padding of the last AAC frame
    // (up to 1023 samples) where the container's length cuts it off.
    double SoundSeconds() const { return sampleRate ? double(left.size()) / sampleRate : 0.0; }
    double SoundRms() const {
        double sum = 0;
        for (size_t i = 0; i < left.size(); ++i)
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        return left.empty() ? 0.0 : std::sqrt(sum / (2.0 * left.size()));
    }
};

namespace video_file_detail {

struct Decoder {
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~Decoder() { avcodec_free_context(&codec); }
    bool Open(AVFormatContext* format, AVMediaType type) {
        const AVCodec* found = nullptr;
        stream = av_find_best_stream(format, type, -1, -1, &found, 0);
        if (stream < 0 || !found)
            return false;
        codec = avcodec_alloc_context3(found);
        return codec &&
               avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(codec, found, nullptr) >= 0;
    }
};

inline std::string ProfileName(const AVCodecContext* codec) {
    const char* name = avcodec_profile_name(codec->codec_id, codec->profile);
    return name ? name : "";
}

inline void TakePicture(const AVFrame* frame, AVRational timeBase, VideoFile* file) {
    file->frameSeconds.push_back(double(frame->best_effort_timestamp) * av_q2d(timeBase));
    if (frame->key_frame)
        file->keyFrames.push_back(file->frames.size());
    file->width = frame->width;
    file->height = frame->height;
    file->pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
        nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
    uint8_t* planes[1] = {rgb.data()};
    int strides[1] = {frame->width * 3};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    file->frames.push_back(std::move(rgb));
}

inline void TakeSound(AVFrame* frame, SwrContext** swr, VideoFile* file) {
    if (!*swr) {
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        swr_alloc_set_opts2(swr, &stereo, AV_SAMPLE_FMT_FLTP, frame->sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr);
        swr_init(*swr);
        file->sampleRate = frame->sample_rate;
    }
    const size_t at = file->left.size();
    file->left.resize(at + frame->nb_samples);
    file->right.resize(at + frame->nb_samples);
    uint8_t* out[2] = {reinterpret_cast<uint8_t*>(file->left.data() + at),
                       reinterpret_cast<uint8_t*>(file->right.data() + at)};
    const int made =
        swr_convert(*swr, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    file->left.resize(at + std::max(made, 0));
    file->right.resize(at + std::max(made, 0));
}

}  // namespace video_file_detail

inline VideoFile ReadVideoFile(const std::string& path) {
    using namespace video_file_detail;
    VideoFile file;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        file.error = "cannot open " + path;
        return file;
    }
    avformat_find_stream_info(format, nullptr);
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        file.chapters.push_back({av_rescale_q(c->start, c->time_base, AVRational{1, 1000}),
                                 av_rescale_q(c->end, c->time_base, AVRational{1, 1000}),
                                 title ? title->value : ""});
    }
    Decoder video, audio;
    if (!video.Open(format, AVMEDIA_TYPE_VIDEO) || !audio.Open(format, AVMEDIA_TYPE_AUDIO)) {
        file.error = "no video and sound streams in " + path;
        avformat_close_input(&format);
        return file;
    }
    const AVStream* sound = format->streams[audio.stream];
    file.soundStreamSeconds = double(sound->duration) * av_q2d(sound->time_base);
    file.videoCodec = video.codec->codec->name;
    file.audioCodec = audio.codec->codec->name;
    file.videoProfile = ProfileName(video.codec);
    file.audioProfile = ProfileName(audio.codec);
    file.container = format->iformat->name;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwrContext* swr = nullptr;
    auto drain = [&](Decoder& d) {
        while (avcodec_receive_frame(d.codec, frame) >= 0) {
            if (&d == &video)
                TakePicture(frame, format->streams[video.stream]->time_base, &file);
            else
                TakeSound(frame, &swr, &file);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        Decoder* d = packet->stream_index == video.stream   ? &video
                     : packet->stream_index == audio.stream ? &audio
                                                            : nullptr;
        if (d && avcodec_send_packet(d->codec, packet) >= 0)
            drain(*d);
        av_packet_unref(packet);
    }
    for (Decoder* d : {&video, &audio}) {
        avcodec_send_packet(d->codec, nullptr);
        drain(*d);
    }
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return file;
}

// Peak signal-to-noise ratio of two RGB pictures of the same size, in dB.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace test_support
