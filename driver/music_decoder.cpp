#include "driver/music_decoder.h"

#include <algorithm>

#include "driver/video_encoder.h"
#include "platform/open_for_reading.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

namespace {

bool Fail(std::string* error, const std::string& what, int code) {
    *error = what + ": " + FfmpegError(code);
    return false;
}

// Taken samples are dropped from the front of the buffers once this many pile up.
constexpr size_t kCompactAfter = 1 << 16;

}  // namespace

bool MusicDecoder::Open(const std::string& path, int sampleRate, std::string* error) {
    path_ = path;
    sampleRate_ = sampleRate;
    // The file's own trouble is said as it is, before the decoder's words for
    // it ("Invalid argument" for an empty file).
    {
        platform::ReadableFile file = platform::OpenForReading(path);
        if (!file) {
            *error = "cannot be opened: " + file.Reason();
            return false;
        }
        if (file.Size() == 0) {
            *error = "empty (0 bytes): no music in it";
            return false;
        }
    }
    int code = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    if (code < 0)
        return Fail(error, "cannot open", code);
    code = avformat_find_stream_info(format_, nullptr);
    if (code < 0)
        return Fail(error, "not a sound file", code);
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder)
        return Fail(error, "no sound in it", stream_ < 0 ? stream_ : AVERROR_DECODER_NOT_FOUND);
    codec_ = avcodec_alloc_context3(decoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    code = avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    if (code >= 0)
        code = avcodec_open2(codec_, decoder, nullptr);
    if (code < 0)
        return Fail(error, "cannot start its decoder", code);
    return true;
}

bool MusicDecoder::TakeFrame(std::string* error) {
    if (!resampler_) {
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        int code = swr_alloc_set_opts2(
            &resampler_, &stereo, AV_SAMPLE_FMT_FLTP, sampleRate_, &frame_->ch_layout,
            static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
        if (code >= 0)
            code = swr_init(resampler_);
        if (code < 0)
            return Fail(error, "cannot convert its samples", code);
    }
    const int room = swr_get_out_samples(resampler_, frame_ ? frame_->nb_samples : 0);
    if (room < 0)
        return Fail(error, "cannot convert its samples", room);
    const size_t at = left_.size();
    left_.resize(at + static_cast<size_t>(room));
    right_.resize(at + static_cast<size_t>(room));
    uint8_t* out[2] = {reinterpret_cast<uint8_t*>(left_.data() + at),
                       reinterpret_cast<uint8_t*>(right_.data() + at)};
    const uint8_t** in = frame_ ? const_cast<const uint8_t**>(frame_->extended_data) : nullptr;
    const int made = swr_convert(resampler_, out, room, in, frame_ ? frame_->nb_samples : 0);
    if (made < 0)
        return Fail(error, "cannot convert its samples", made);
    left_.resize(at + static_cast<size_t>(made));
    right_.resize(at + static_cast<size_t>(made));
    // An untagged file's delay goes before anything is kept.
    const size_t drop = static_cast<size_t>(std::min<int64_t>(toDrop_, made));
    if (drop > 0) {
        left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(at),
                    left_.begin() + static_cast<std::ptrdiff_t>(at + drop));
        right_.erase(right_.begin() + static_cast<std::ptrdiff_t>(at),
                     right_.begin() + static_cast<std::ptrdiff_t>(at + drop));
        toDrop_ -= static_cast<int64_t>(drop);
    }
    decoded_ += made - static_cast<int64_t>(drop);
    return true;
}

bool MusicDecoder::Fill(size_t count, std::string* error) {
    if (!format_) {
        *error = "the music is not open";
        return false;
    }
    while (left_.size() - taken_ < count && !ended_) {
        int code = av_read_frame(format_, packet_);
        bool flushing = code == AVERROR_EOF;
        if (code < 0 && !flushing)
            return Fail(error, "cannot read " + path_, code);
        if (!flushing && packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        if (!flushing && firstPacket_) {
            firstPacket_ = false;
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &size);
            taggedDelay_ = skip && size >= 4 && AV_RL32(skip) > 0;
            if (!taggedDelay_)
                toDrop_ = av_rescale(kLameEncoderDelay + kMp3DecoderDelay, sampleRate_,
                                     codec_->sample_rate > 0 ? codec_->sample_rate : sampleRate_);
        }
        code = avcodec_send_packet(codec_, flushing ? nullptr : packet_);
        av_packet_unref(packet_);
        // A damaged frame is skipped, as a player would; the music goes on.
        if (code < 0 && code != AVERROR_INVALIDDATA && code != AVERROR_EOF)
            return Fail(error, "cannot decode " + path_, code);
        for (;;) {
            code = avcodec_receive_frame(codec_, frame_);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                break;
            if (code == AVERROR_INVALIDDATA)
                continue;
            if (code < 0)
                return Fail(error, "cannot decode " + path_, code);
            bool ok = TakeFrame(error);
            av_frame_unref(frame_);
            if (!ok)
                return false;
        }
        if (flushing) {
            ended_ = true;
            if (resampler_) {
                AVFrame* kept = frame_;
                frame_ = nullptr;  // drains what the resampler holds back
                bool ok = TakeFrame(error);
                frame_ = kept;
                if (!ok)
                    return false;
            }
        }
    }
    return true;
}

void MusicDecoder::Compact() {
    if (taken_ < kCompactAfter)
        return;
    left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(taken_));
    right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
}

bool MusicDecoder::Skip(int64_t count, std::string* error) {
    while (count > 0) {
        if (!Fill(static_cast<size_t>(std::min<int64_t>(count, kCompactAfter)), error))
            return false;
        const size_t have = std::min(static_cast<size_t>(std::min<int64_t>(count, kCompactAfter)),
                                     left_.size() - taken_);
        if (have == 0) {
            ranOut_ = true;
            return true;  // past the end: nothing more to skip
        }
        taken_ += have;
        count -= static_cast<int64_t>(have);
        Compact();
    }
    return true;
}

bool MusicDecoder::Read(int count, std::vector<float>* left, std::vector<float>* right,
                        std::string* error) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (!Fill(n, error))
        return false;
    const size_t have = std::min(n, left_.size() - taken_);
    ranOut_ = ranOut_ || have < n;
    left->assign(left_.begin() + static_cast<std::ptrdiff_t>(taken_),
                 left_.begin() + static_cast<std::ptrdiff_t>(taken_ + have));
    right->assign(right_.begin() + static_cast<std::ptrdiff_t>(taken_),
                  right_.begin() + static_cast<std::ptrdiff_t>(taken_ + have));
    left->resize(n, 0.0f);
    right->resize(n, 0.0f);
    taken_ += have;
    Compact();
    return true;
}

void MusicDecoder::Close() {
    avformat_close_input(&format_);
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    left_.clear();
    right_.clear();
    taken_ = 0;
    ended_ = false;
    ranOut_ = false;
    decoded_ = 0;
    firstPacket_ = true;
    taggedDelay_ = false;
    toDrop_ = 0;
}
