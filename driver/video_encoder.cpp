#include "driver/video_encoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

std::string FfmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

namespace {

bool Fail(std::string* error, const std::string& what, int code) {
    *error = what + ": " + FfmpegError(code);
    return false;
}

constexpr const char* kOtherContainers = "; name the file .mp4, .mkv or .mov";

// "a wav file (WAV / WAVE (Waveform Audio))".
std::string ContainerWords(const AVOutputFormat* container) {
    return "a " + std::string(container->name) + " file (" +
           (container->long_name ? container->long_name : container->name) + ")";
}

// FFmpeg's reading and writing over a descriptor the caller opened: each
// context keeps its own position (pread, pwrite), so that the muxer may read
// back one part of the file while it writes another.
struct DescriptorIo {
    int fd;
    int64_t position;
};

constexpr int kIoBufferSize = 1 << 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

int WriteToDescriptor(void* opaque, WrittenBytes data, int size) {
    auto* io = static_cast<DescriptorIo*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = pwrite(io->fd, data + done, size_t(size - done), io->position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
        io->position += n;
    }
    return size;
}

int ReadFromDescriptor(void* opaque, uint8_t* data, int size) {
    auto* io = static_cast<DescriptorIo*>(opaque);
    ssize_t n;
    do {
        n = pread(io->fd, data, size_t(size), io->position);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    if (n == 0)
        return AVERROR_EOF;
    io->position += n;
    return static_cast<int>(n);
}

int64_t SeekDescriptor(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<DescriptorIo*>(opaque);
    struct stat st {};
    if ((whence & AVSEEK_SIZE) || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (fstat(io->fd, &st) != 0)
            return AVERROR(errno);
        if (whence & AVSEEK_SIZE)
            return st.st_size;
    }
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            io->position = offset;
            break;
        case SEEK_CUR:
            io->position += offset;
            break;
        case SEEK_END:
            io->position = st.st_size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    return io->position;
}

AVIOContext* DescriptorContext(int fd, bool write) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    auto* io = new DescriptorIo{fd, 0};
    AVIOContext* context =
        buffer ? avio_alloc_context(buffer, kIoBufferSize, write ? 1 : 0, io,
                                    write ? nullptr : ReadFromDescriptor,
                                    write ? WriteToDescriptor : nullptr, SeekDescriptor)
               : nullptr;
    if (!context) {
        av_free(buffer);
        delete io;
    }
    return context;
}

void FreeDescriptorContext(AVIOContext** context) {
    if (!*context)
        return;
    delete static_cast<DescriptorIo*>((*context)->opaque);
    av_freep(&(*context)->buffer);
    avio_context_free(context);
}

// The muxer's request for another file: only a reading of its own file (to
// move the index to the front) is given, over the same descriptor; a container
// that wants files of its own is not one a recording makes.
int OpenOwnFile(AVFormatContext* format, AVIOContext** context, const char*, int flags,
                AVDictionary**) {
    if ((flags & AVIO_FLAG_WRITE) || !format->pb)
        return AVERROR(EPERM);
    *context = DescriptorContext(static_cast<DescriptorIo*>(format->pb->opaque)->fd, false);
    return *context ? 0 : AVERROR(ENOMEM);
}

int CloseOwnFile(AVFormatContext*, AVIOContext* context) {
    FreeDescriptorContext(&context);
    return 0;
}

}  // namespace

bool VideoEncoder::Open(const VideoEncoderSettings& settings, std::string* error) {
    // Failures come back as one reason to the caller; the libraries' own notes
    // (the encoder's statistics among them) would only bury it.
    av_log_set_level(AV_LOG_QUIET);
    settings_ = settings;
    videoCodec_ = avcodec_find_encoder_by_name(settings.preset.videoEncoder);
    if (!videoCodec_) {
        *error = std::string("no ") + settings.preset.videoEncoder + " encoder in this FFmpeg";
        return false;
    }
    audioCodec_ = settings.sampleRate > 0
                      ? avcodec_find_encoder_by_name(settings.preset.audioEncoder)
                      : nullptr;
    if (settings.sampleRate > 0 && !audioCodec_) {
        *error = std::string("no ") + settings.preset.audioEncoder + " encoder in this FFmpeg";
        return false;
    }
    // The container follows the name the file will have, not the one it is
    // written under meanwhile.
    int code =
        avformat_alloc_output_context2(&format_, nullptr, nullptr, settings.containerName.c_str());
    if (code < 0 || !format_)
        code = avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr);
    if (code < 0 || !format_)
        return Fail(error, "no container for " + settings.containerName, code);
    if (!CheckContainer(error) || !AttachFile(error))
        return false;
    packet_ = av_packet_alloc();
    if (!packet_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    return true;
}

namespace {

// FFV1 keeps the RGB pixels as they are; H.264 players expect 4:2:0.
bool KeepsRgb(const AVCodec* codec) {
    return codec->id == AV_CODEC_ID_FFV1;
}

}  // namespace

void VideoEncoder::SetVideoRate(AVDictionary** options) {
    const EncodingPreset& preset = settings_.preset;
    const int fps = settings_.framesPerSecond;
    if (preset.keyFrameSeconds > 0) {
        // Closed groups: every key frame starts a part a player or an editor can
        // cut at, and a piece of a recording can be joined to the next there.
        video_->gop_size = std::max(1, static_cast<int>(preset.keyFrameSeconds * fps + 0.5));
        video_->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        video_->max_b_frames = preset.bFrames;
        av_dict_set(options, "profile", "high", 0);
        av_dict_set(options, "preset", "medium", 0);
    } else {
        video_->gop_size = 1;
    }
    if (preset.bitsPerPixel > 0) {
        const int64_t rate = EncodingPresetBitRate(preset, static_cast<uint32_t>(video_->width),
                                                   static_cast<uint32_t>(video_->height),
                                                   static_cast<uint32_t>(fps));
        video_->bit_rate = video_->rc_max_rate = video_->rc_min_rate = rate;
        video_->rc_buffer_size = static_cast<int>(std::min<int64_t>(rate, INT32_MAX));
        av_dict_set(options, "nal-hrd", "cbr", 0);
    } else if (preset.constantRateFactor > 0) {
        av_dict_set_int(options, "crf", preset.constantRateFactor, 0);
    }
    if (KeepsRgb(videoCodec_)) {
        av_dict_set(options, "level", "3", 0);
        av_dict_set(options, "slicecrc", "1", 0);
    }
}

// The container is chosen by the file's ending; one that cannot hold both
// streams is refused before any frame, with its name.
bool VideoEncoder::CheckContainer(std::string* error) {
    const AVOutputFormat* container = format_->oformat;
    const std::string what = ContainerWords(container);
    const char* instead = kOtherContainers;
    // Playlists, segments and picture sequences open files of their own,
    // which a recording does not make.
    if (container->flags & AVFMT_NOFILE) {
        *error = what + " is written as files of its own, not one" + instead;
        return false;
    }
    for (const AVCodec* codec : {videoCodec_, audioCodec_}) {
        // 0: it surely cannot; a container that does not say is tried. A
        // silent video has no sound codec to ask about.
        if (codec == nullptr ||
            avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) != 0)
            continue;
        *error = what + " cannot hold " + avcodec_get_name(codec->id) +
                 (codec->type == AVMEDIA_TYPE_VIDEO ? " video" : " sound") + instead;
        return false;
    }
    return true;
}

bool VideoEncoder::AttachFile(std::string* error) {
    if (settings_.fd < 0) {
        *error = "no file to write into";
        return false;
    }
    format_->pb = DescriptorContext(settings_.fd, true);
    if (!format_->pb)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = OpenOwnFile;
    format_->io_close2 = CloseOwnFile;
    return true;
}

void VideoEncoder::DetachFile() {
    if (format_)
        FreeDescriptorContext(&format_->pb);
}

bool VideoEncoder::OpenVideo(uint32_t width, uint32_t height, std::string* error) {
    const bool rgb = KeepsRgb(videoCodec_);
    if (!rgb && (width % 2 != 0 || height % 2 != 0)) {
        *error = "H.264 in yuv420p needs an even width and height, not " + std::to_string(width) +
                 " x " + std::to_string(height);
        return false;
    }
    video_ = avcodec_alloc_context3(videoCodec_);
    if (!video_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    video_->width = static_cast<int>(width);
    video_->height = static_cast<int>(height);
    video_->pix_fmt = rgb ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_YUV420P;
    video_->time_base = AVRational{1, settings_.framesPerSecond};
    video_->framerate = AVRational{settings_.framesPerSecond, 1};
    // The show's pictures are sRGB; the conversion below uses the SD matrix.
    video_->color_range = rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    video_->colorspace = rgb ? AVCOL_SPC_RGB : AVCOL_SPC_SMPTE170M;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetVideoRate(&options);
    int code = avcodec_open2(video_, videoCodec_, &options);
    av_dict_free(&options);
    if (code < 0)
        return Fail(error, std::string("cannot start the ") + videoCodec_->name + " encoder", code);

    videoStream_ = avformat_new_stream(format_, nullptr);
    if (!videoStream_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    code = avcodec_parameters_from_context(videoStream_->codecpar, video_);
    if (code < 0)
        return Fail(error, "cannot describe the video stream", code);

    picture_ = av_frame_alloc();
    if (!picture_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    picture_->format = video_->pix_fmt;
    picture_->width = video_->width;
    picture_->height = video_->height;
    code = av_frame_get_buffer(picture_, 0);
    if (code < 0)
        return Fail(error, "out of memory", code);
    scaler_ = sws_getContext(video_->width, video_->height, AV_PIX_FMT_RGB24, video_->width,
                             video_->height, video_->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND,
                             nullptr, nullptr, nullptr);
    if (!scaler_) {
        *error =
            std::string("cannot convert RGB to ") + (rgb ? "RGB with a padding byte" : "yuv420p");
        return false;
    }
    return true;
}

bool VideoEncoder::OpenAudio(std::string* error) {
    audio_ = avcodec_alloc_context3(audioCodec_);
    if (!audio_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    // The codec's own first choice of sample format (FLAC takes whole numbers);
    // the samples wait as floats and are converted on their way in.
    audio_->sample_fmt =
        audioCodec_->sample_fmts ? audioCodec_->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    audio_->sample_rate = settings_.sampleRate;
    av_channel_layout_default(&audio_->ch_layout, 2);
    audio_->bit_rate = settings_.preset.audioBitRate;
    if (audioCodec_->id == AV_CODEC_ID_AAC)
        audio_->profile = FF_PROFILE_AAC_LOW;
    audio_->time_base = AVRational{1, settings_.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // FFmpeg's own AAC encoder replaces noise-like bands (hats, cymbals) with
    // generated noise of its own, whose random peaks rise up to 4 dB over the
    // music's limited true peak; coding those bands exactly keeps the
    // recording's peaks where the music has them.
    AVDictionary* options = nullptr;
    if (std::string(audioCodec_->name) == "aac")
        av_dict_set(&options, "aac_pns", "0", 0);
    int code = avcodec_open2(audio_, audioCodec_, &options);
    av_dict_free(&options);
    if (code < 0)
        return Fail(error, std::string("cannot start the ") + audioCodec_->name + " encoder", code);

    audioStream_ = avformat_new_stream(format_, nullptr);
    if (!audioStream_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    audioStream_->time_base = audio_->time_base;
    code = avcodec_parameters_from_context(audioStream_->codecpar, audio_);
    if (code < 0)
        return Fail(error, "cannot describe the sound stream", code);

    const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, frameSize * 4);
    sound_ = av_frame_alloc();
    if (!fifo_ || !sound_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    return audio_->sample_fmt == AV_SAMPLE_FMT_FLTP || OpenConverter(error);
}

bool VideoEncoder::OpenConverter(std::string* error) {
    floats_ = av_frame_alloc();
    if (!floats_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    // The same rate on both sides: only the format changes, sample for sample.
    int code = swr_alloc_set_opts2(&converter_, &audio_->ch_layout, audio_->sample_fmt,
                                   audio_->sample_rate, &audio_->ch_layout, AV_SAMPLE_FMT_FLTP,
                                   audio_->sample_rate, 0, nullptr);
    if (code >= 0)
        code = swr_init(converter_);
    if (code < 0)
        return Fail(
            error,
            "cannot convert the sound for the " + std::string(audioCodec_->name) + " encoder",
            code);
    return true;
}

// An empty frame of count samples in format, with its buffers.
bool VideoEncoder::MakeSoundFrame(AVFrame* frame, int format, int count, std::string* error) {
    av_frame_unref(frame);
    frame->nb_samples = count;
    frame->format = format;
    frame->sample_rate = audio_->sample_rate;
    int code = av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
    if (code >= 0)
        code = av_frame_get_buffer(frame, 0);
    if (code < 0)
        return Fail(error, "out of memory", code);
    return true;
}

// The chapters as the container's own, each named by its title.
bool VideoEncoder::AddChapters(std::string* error) {
    for (size_t i = 0; i < settings_.chapters.size(); ++i) {
        const Chapter& chapter = settings_.chapters[i];
        auto* added = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (added == nullptr)
            return Fail(error, "out of memory", AVERROR(ENOMEM));
        added->id = static_cast<int64_t>(i);
        added->time_base = AVRational{1, 1000};
        added->start = chapter.startMs;
        added->end = chapter.endMs;
        av_dict_set(&added->metadata, "title", chapter.title.c_str(), 0);
        auto* grown = static_cast<AVChapter**>(
            av_realloc_array(format_->chapters, format_->nb_chapters + 1, sizeof(AVChapter*)));
        if (grown == nullptr) {
            av_dict_free(&added->metadata);
            av_free(added);
            return Fail(error, "out of memory", AVERROR(ENOMEM));
        }
        format_->chapters = grown;
        format_->chapters[format_->nb_chapters++] = added;
    }
    return true;
}

bool VideoEncoder::StartStreams(uint32_t width, uint32_t height, std::string* error) {
    if (!OpenVideo(width, height, error) || (audioCodec_ && !OpenAudio(error)))
        return false;
    width_ = width;
    height_ = height;
    return WriteHeader(error);
}

bool VideoEncoder::StartCopiedStreams(const AVCodecParameters* parameters, std::string* error) {
    if (parameters->codec_id != videoCodec_->id) {
        *error = std::string("the video to copy is ") + avcodec_get_name(parameters->codec_id) +
                 ", not " + avcodec_get_name(videoCodec_->id);
        return false;
    }
    videoStream_ = avformat_new_stream(format_, nullptr);
    if (!videoStream_)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    int code = avcodec_parameters_copy(videoStream_->codecpar, parameters);
    if (code < 0)
        return Fail(error, "cannot describe the video stream", code);
    // The tag was the other container's name for the codec; this one gives its own.
    videoStream_->codecpar->codec_tag = 0;
    videoStream_->time_base = AVRational{1, settings_.framesPerSecond};
    videoStream_->avg_frame_rate = AVRational{settings_.framesPerSecond, 1};
    width_ = static_cast<uint32_t>(parameters->width);
    height_ = static_cast<uint32_t>(parameters->height);
    if (audioCodec_ && !OpenAudio(error))
        return false;
    return WriteHeader(error);
}

bool VideoEncoder::WriteHeader(std::string* error) {
    if (!AddChapters(error))
        return false;
    if (!settings_.comment.empty())
        av_dict_set(&format_->metadata, "comment", settings_.comment.c_str(), 0);
    AVDictionary* options = nullptr;
    // The index goes to the front at the end, so that a player can start
    // before the whole file has arrived.
    av_dict_set(&options, "movflags", "+faststart", 0);
    int code = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (code < 0) {
        *error = ContainerWords(format_->oformat) + " did not take H.264 video with AAC sound (" +
                 FfmpegError(code) + ")" + kOtherContainers;
        return false;
    }
    headerWritten_ = true;
    return true;
}

bool VideoEncoder::Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame,
                        std::string* error) {
    int code = avcodec_send_frame(codec, frame);
    if (code < 0)
        return Fail(error, std::string("the ") + codec->codec->name + " encoder failed", code);
    for (;;) {
        code = avcodec_receive_packet(codec, packet_);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            break;
        if (code < 0)
            return Fail(error, std::string("the ") + codec->codec->name + " encoder failed", code);
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        code = av_interleaved_write_frame(format_, packet_);
        if (code < 0)
            return Fail(error, "cannot write to the file", code);
    }
    if (format_->pb && format_->pb->error < 0)
        return Fail(error, "cannot write to the file", format_->pb->error);
    return true;
}

bool VideoEncoder::AddFrame(const uint8_t* rgb, uint32_t width, uint32_t height,
                            std::string* error) {
    if (!format_) {
        *error = "the file is not open";
        return false;
    }
    if (!headerWritten_ && !StartStreams(width, height, error))
        return false;
    if (width != width_ || height != height_) {
        *error = "a frame of another size than the first";
        return false;
    }
    int code = av_frame_make_writable(picture_);
    if (code < 0)
        return Fail(error, "out of memory", code);
    const uint8_t* planes[1] = {rgb};
    const int strides[1] = {static_cast<int>(width * 3)};
    sws_scale(scaler_, planes, strides, 0, static_cast<int>(height), picture_->data,
              picture_->linesize);
    picture_->pts = framesIn_++;
    return Send(video_, videoStream_, picture_, error);
}

bool VideoEncoder::AddVideoPacket(const AVCodecParameters* parameters, AVPacket* packet,
                                  std::string* error) {
    if (!format_) {
        *error = "the file is not open";
        return false;
    }
    if (!headerWritten_ && !StartCopiedStreams(parameters, error))
        return false;
    if (video_ != nullptr) {
        *error = "copied video in a file of encoded frames";
        return false;
    }
    av_packet_rescale_ts(packet, AVRational{1, settings_.framesPerSecond}, videoStream_->time_base);
    packet->stream_index = videoStream_->index;
    packet->pos = -1;
    ++framesIn_;
    const int code = av_interleaved_write_frame(format_, packet);
    if (code < 0)
        return Fail(error, "cannot write to the file", code);
    if (format_->pb && format_->pb->error < 0)
        return Fail(error, "cannot write to the file", format_->pb->error);
    return true;
}

bool VideoEncoder::EncodeAudioFrames(bool flush, std::string* error) {
    const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    while (av_audio_fifo_size(fifo_) >= frameSize || (flush && av_audio_fifo_size(fifo_) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(fifo_));
        AVFrame* waiting = converter_ ? floats_ : sound_;
        if (!MakeSoundFrame(waiting, AV_SAMPLE_FMT_FLTP, count, error))
            return false;
        if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(waiting->data), count) != count) {
            *error = "the sound buffer lost samples";
            return false;
        }
        if (converter_) {
            if (!MakeSoundFrame(sound_, audio_->sample_fmt, count, error))
                return false;
            const int made =
                swr_convert(converter_, sound_->data, count,
                            const_cast<const uint8_t**>(floats_->extended_data), count);
            if (made != count) {
                *error = "the sound conversion lost samples";
                return false;
            }
        }
        sound_->pts = samplesIn_;
        samplesIn_ += count;
        if (!Send(audio_, audioStream_, sound_, error))
            return false;
    }
    return true;
}

bool VideoEncoder::AddSound(const float* left, const float* right, int count, std::string* error) {
    if (!headerWritten_ || !audio_) {
        *error =
            headerWritten_ ? "sound for a video without sound" : "sound before the first frame";
        return false;
    }
    void* planes[2] = {const_cast<float*>(left), const_cast<float*>(right)};
    if (count > 0 && av_audio_fifo_write(fifo_, planes, count) != count)
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    return EncodeAudioFrames(false, error);
}

bool VideoEncoder::Finish(std::string* error) {
    if (!headerWritten_) {
        *error = "no frame was recorded";
        return false;
    }
    if ((video_ && !Send(video_, videoStream_, nullptr, error)) ||
        (audio_ &&
         (!EncodeAudioFrames(true, error) || !Send(audio_, audioStream_, nullptr, error))))
        return false;
    int code = av_write_trailer(format_);
    if (code < 0)
        return Fail(error, "cannot finish the file", code);
    if (format_->pb->error < 0)
        return Fail(error, "cannot finish the file", format_->pb->error);
    headerWritten_ = false;
    avio_flush(format_->pb);
    if (format_->pb->error < 0)
        return Fail(error, "cannot finish the file", format_->pb->error);
    Close();
    return true;
}

void VideoEncoder::Close() {
    DetachFile();
    headerWritten_ = false;
    avformat_free_context(format_);
    format_ = nullptr;
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&picture_);
    av_frame_free(&sound_);
    av_frame_free(&floats_);
    swr_free(&converter_);
    av_packet_free(&packet_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    videoStream_ = audioStream_ = nullptr;
}
