/*
 * Joins the pieces of one recording into a single file, going over them twice. ReadPieceSet opens
 * each piece, reads the tag in its comment metadata and puts the paths in index order, so that a
 * set that does not fit is refused before the output is started. CopyPieces then reopens them in
 * that order and hands their packets, renumbered as frames of the whole, to a Recording started
 * from JoinedSettings. RunJoin drives the steps and turns the outcome into an exit status. Subject
 * and error travel together: one names what the other is about.
 */
#include "driver/join.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "driver/interrupt.h"
#include "driver/show_files.h"
#include "driver/video_encoder.h"
#include "platform/files.h"
#include "platform/report.h"

namespace {

// One piece open for reading: its one video stream.
class PieceFile {
  public:
    PieceFile() = default;
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;
    // A piece that never opened has a null context here, which avformat_close_input accepts.
    ~PieceFile() { avformat_close_input(&format_); }

    bool Open(const std::string& path, std::string* error) {
        av_log_set_level(AV_LOG_QUIET);
        int code = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (code < 0) {
            *error = "cannot be read as a video: " + FfmpegError(code);
            return false;
        }
        // Stream() reads streams[0] unchecked, so it relies on this test having passed.
        if (format_->nb_streams != 1 ||
            format_->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            *error = "is not a piece of a recording (a piece holds one video stream, no sound)";
            return false;
        }
        return true;
    }
    bool Tag(PieceTag* tag, std::string* error) const {
        const AVDictionaryEntry* comment = av_dict_get(format_->metadata, "comment", nullptr, 0);
        return ParsePieceTag(comment ? comment->value : "", tag, error);
    }
    AVFormatContext* Format() const { return format_; }
    const AVStream* Stream() const { return format_->streams[0]; }

  private:
    AVFormatContext* format_ = nullptr;
};

// Whether two pieces' video was encoded alike, so that one stream's
// description serves both.
bool EncodedAlike(const AVCodecParameters* a, const AVCodecParameters* b) {
    // The sizes are compared before the bytes, so memcmp stays within both buffers, and it is
    // skipped where there is no extradata to point to.
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->format == b->format && a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

std::string PieceWords(const PieceTag& tag) {
    return "piece " + std::to_string(tag.piece.index) + " of " + std::to_string(tag.piece.count);
}

}  // namespace

bool ReadPieceSet(const std::vector<std::string>& paths, const PieceTag* expected,
                  std::vector<std::string>* sorted, PieceTag* first, std::string* subject,
                  std::string* error) {
    std::vector<PieceTag> tags(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        *subject = paths[i];
        PieceFile piece;
        if (!piece.Open(paths[i], error) || !piece.Tag(&tags[i], error))
            return false;
        // Without expected, the first piece decides which recording the others must belong to.
        const PieceTag& reference = expected ? *expected : tags[0];
        if (!tags[i].SameRecording(reference)) {
            *error = "is a piece of another recording than " +
                     (expected ? std::string("the one asked for") : paths[0]) + " (" +
                     PieceTagText(tags[i]) + ")";
            return false;
        }
        // The tag only claims a picture size; the stream's own parameters must bear it out.
        if (piece.Stream()->codecpar->width != int(tags[i].width) ||
            piece.Stream()->codecpar->height != int(tags[i].height)) {
            *error = "holds pictures of another size than it says";
            return false;
        }
    }
    const uint32_t count = tags.empty() ? 0 : tags[0].piece.count;
    sorted->assign(count, std::string());
    for (size_t i = 0; i < paths.size(); ++i) {
        // Indexes count from 1, so piece 3 of 4 goes to slot 2. An empty slot is one not yet
        // taken: a second piece with the same index is caught here, a missing one in the loop
        // below.
        std::string& place = (*sorted)[tags[i].piece.index - 1];
        if (!place.empty()) {
            *subject = paths[i];
            *error = "is " + PieceWords(tags[i]) + ", as " + place + " is";
            return false;
        }
        place = paths[i];
    }
    for (uint32_t i = 0; i < count; ++i)
        if ((*sorted)[i].empty()) {
            subject->clear();  // the set, not one piece
            *error =
                "piece " + std::to_string(i + 1) + " of " + std::to_string(count) + " is missing";
            return false;
        }
    *first = tags[0];
    return true;
}

// The tag's preset must be one that FindEncodingPreset finds, because the result is dereferenced
// at once.
RecordSettings JoinedSettings(const PieceTag& tag, const std::string& path) {
    RecordSettings settings{
        path,     tag.framesPerSecond, tag.fromMs, tag.toMs, *FindEncodingPreset(tag.preset),
        tag.sound};
    return settings;
}

namespace {

// One piece's packets into the recording, each at its frame of the whole.
bool CopyPiece(PieceFile& piece, const PieceTag& tag, const AVCodecParameters* reference,
               Recording* recording, std::string* error) {
    const AVStream* stream = piece.Stream();
    if (!EncodedAlike(stream->codecpar, reference)) {
        *error = "was encoded otherwise than piece 1 (another codec, size or set-up)";
        return false;
    }
    // The range is half open: frames 600 to 900 make 300, numbered 600 to 899.
    const int64_t count = tag.frames.end - tag.frames.first;
    const AVRational frames{1, int(tag.framesPerSecond)};
    std::vector<bool> seen(size_t(count), false);
    AVPacket* packet = av_packet_alloc();
    int64_t copied = 0, start = 0;
    bool ok = packet != nullptr;
    // A read error ends the loop just as the end of the file does; the count after the loop shows
    // whether the piece was cut short.
    while (ok && av_read_frame(piece.Format(), packet) >= 0) {
        if (InterruptSignal() != 0) {
            *error = "interrupted";
            ok = false;
            break;
        }
        // From here on the timestamps count frames: at 60 frames a second and a time base of
        // 1/15360, a pts of 1280 becomes 5.
        av_packet_rescale_ts(packet, stream->time_base, frames);
        if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = packet->pts;
        // A closed group starts on the piece's first frame, which comes first.
        if (copied == 0) {
            start = packet->pts;
            if (!(packet->flags & AV_PKT_FLAG_KEY)) {
                *error = "does not start on a key frame";
                ok = false;
                break;
            }
        }
        // Places are counted from the first packet's pts, whatever it is. With start 2, a pts of 5
        // is place 3, and in a piece whose range begins at 600 it leaves as 603. Packets may be
        // stored in another order than they are shown, hence a flag for each frame and not a
        // running number.
        const int64_t at = packet->pts - start;
        if (packet->pts == AV_NOPTS_VALUE || at < 0 || at >= count || seen[size_t(at)]) {
            *error = "holds a frame out of its place (" + std::to_string(copied) + " of " +
                     std::to_string(count) + ")";
            ok = false;
            break;
        }
        seen[size_t(at)] = true;
        // Both timestamps move by the same amount, which keeps the distance between decoding and
        // showing.
        packet->pts += tag.frames.first - start;
        packet->dts += tag.frames.first - start;
        ok = recording->AddPacket(reference, packet, error);
        av_packet_unref(packet);
        ++copied;
    }
    av_packet_free(&packet);
    // No place was taken twice, so an equal count means that every frame is there.
    if (ok && copied != count) {
        *error = "holds " + std::to_string(copied) + " frames, not its " + std::to_string(count);
        ok = false;
    }
    return ok;
}

}  // namespace

bool CopyPieces(const std::vector<std::string>& sorted, Recording* recording, std::string* subject,
                std::string* error) {
    // A copy, because the first piece's file closes at the end of its turn while the later pieces
    // are still compared with its parameters.
    AVCodecParameters* reference = avcodec_parameters_alloc();
    bool ok = reference != nullptr;
    for (size_t i = 0; ok && i < sorted.size(); ++i) {
        *subject = sorted[i];
        PieceFile piece;
        PieceTag tag;
        ok = piece.Open(sorted[i], error) && piece.Tag(&tag, error);
        if (ok && i == 0)
            ok = avcodec_parameters_copy(reference, piece.Stream()->codecpar) >= 0;
        ok = ok && CopyPiece(piece, tag, reference, recording, error);
    }
    avcodec_parameters_free(&reference);
    // Failed allocations, in CopyPiece too, leave no message of their own, so error has to come in
    // empty for this to name them.
    if (!ok && error->empty())
        *error = "out of memory";
    return ok;
}

int RunJoin(const std::string& path, const std::vector<std::string>& pieces) {
    std::vector<std::string> sorted;
    PieceTag tag;
    std::string subject, error;
    if (!ReadPieceSet(pieces, nullptr, &sorted, &tag, &subject, &error)) {
        // An empty subject means the set as a whole is at fault, so the report goes under the
        // output's name.
        platform::Report(subject.empty() ? path : subject, "%s; nothing joined", error.c_str());
        return 1;
    }
    Recording recording;
    const std::string music = platform::LookUpDataPath(kMusicPath);
    if (!recording.Start(JoinedSettings(tag, path), music, &subject, &error)) {
        platform::Report(subject, "%s", error.c_str());
        return 1;
    }
    if (!CopyPieces(sorted, &recording, &subject, &error)) {
        recording.Abandon();
        // The signal itself, not the error text, tells an interruption from a bad piece. The
        // status is 128 plus its number: 130 for SIGINT, which is 2.
        if (int signal = InterruptSignal()) {
            platform::Report(path, "interrupted by %s; not written", SignalName(signal));
            return 128 + signal;
        }
        platform::Report(subject, "%s; %s not written", error.c_str(), path.c_str());
        return 1;
    }
    if (!recording.Finish(&error)) {
        if (int signal = InterruptSignal()) {
            platform::Report(path, "interrupted by %s; not written", SignalName(signal));
            return 128 + signal;
        }
        platform::Report(path, "%s", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "lockstep: %s: written (%lld frames from %zu pieces)\n",
                 platform::Printable(path).c_str(), static_cast<long long>(recording.Frames()),
                 sorted.size());
    return 0;
}
