/*
 * Cuts a recording's frame range at key frames and carries each cut in a text tag. The split is
 * integer arithmetic on frame count, alignment, index and count, so separate processes reach the
 * same cuts without exchanging anything. TakeRecordPiece turns a run's options into the settings
 * of one piece, tag included; ParsePieceTag reads such a tag back and works the cut out again to
 * check it.
 */
#include "driver/record_pieces.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "driver/timeline.h"

// Seconds become whole frames by rounding: 0.5 s at 60 fps gives 30. The result is at least 1, so
// it can serve as a divisor.
int64_t PieceAlignment(const EncodingPreset& preset, uint32_t framesPerSecond) {
    if (preset.keyFrameSeconds <= 0)
        return 1;
    return std::max<int64_t>(1, std::llround(preset.keyFrameSeconds * framesPerSecond));
}

namespace {

// Rounds up, so a short last group counts: 100 frames in groups of 30 make 4.
int64_t Groups(int64_t frameCount, int64_t alignment) {
    return alignment > 0 ? (frameCount + alignment - 1) / alignment : 0;
}

}  // namespace

uint32_t UsablePieces(int64_t frameCount, int64_t alignment, uint32_t count) {
    return static_cast<uint32_t>(std::min<int64_t>(count, Groups(frameCount, alignment)));
}

// A piece's end is the same expression as the next one's start, so no frame is lost or doubled.
// 100 frames in groups of 30 for 3 pieces: 4 groups cut at 0, 1, 2 and 4, giving frames 0 to 30,
// 30 to 60 and 60 to 100, the last held to frameCount.
PieceFrames PieceFramesOf(int64_t frameCount, int64_t alignment, uint32_t index, uint32_t count) {
    const int64_t groups = Groups(frameCount, alignment);
    if (count == 0 || index == 0 || index > count)
        return {};
    const int64_t firstGroup = groups * (index - 1) / count;
    const int64_t endGroup = groups * index / count;
    return {std::min(frameCount, firstGroup * alignment),
            std::min(frameCount, endGroup * alignment)};
}

// The index and the frames are left out, since they differ between pieces of one recording.
bool PieceTag::SameRecording(const PieceTag& other) const {
    return piece.count == other.piece.count && fromMs == other.fromMs && toMs == other.toMs &&
           framesPerSecond == other.framesPerSecond && preset == other.preset &&
           width == other.width && height == other.height && sound == other.sound;
}

namespace {

// Must match the text PieceTagText writes. The widths 15 and 7 leave room for the closing zero in
// ParsePieceTag's buffers.
constexpr const char* kTagFormat =
    "lockstep piece %" SCNu32 " of %" SCNu32 ": frames %" SCNd64 " to %" SCNd64 ", %" SCNu32
    " to %" SCNu32 " ms at %" SCNu32 " fps, %15[a-z], %" SCNu32 "x%" SCNu32 ", %7[a-z]%n";

}  // namespace

std::string PieceTagText(const PieceTag& tag) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "lockstep piece %" PRIu32 " of %" PRIu32 ": frames %" PRId64 " to %" PRId64
                  ", %" PRIu32 " to %" PRIu32 " ms at %" PRIu32 " fps, %s, %" PRIu32 "x%" PRIu32
                  ", %s",
                  tag.piece.index, tag.piece.count, tag.frames.first, tag.frames.end, tag.fromMs,
                  tag.toMs, tag.framesPerSecond, tag.preset.c_str(), tag.width, tag.height,
                  tag.sound ? "sound" : "silent");
    return text;
}

bool ParsePieceTag(const std::string& text, PieceTag* tag, std::string* why) {
    PieceTag read;
    char preset[16] = {}, sound[8] = {};
    int used = -1;
    const int got =
        std::sscanf(text.c_str(), kTagFormat, &read.piece.index, &read.piece.count,
                    &read.frames.first, &read.frames.end, &read.fromMs, &read.toMs,
                    &read.framesPerSecond, preset, &read.width, &read.height, sound, &used);
    // %n is not counted, hence 11. used stays -1 when the scan stops early, and is less than the
    // size when anything follows the tag.
    if (got != 11 || used != static_cast<int>(text.size())) {
        *why =
            "is not a piece of a recording (its comment does not say which piece it is; "
            "--record FILE --piece I/N makes one)";
        return false;
    }
    read.preset = preset;
    read.sound = std::string(sound) == "sound";
    const EncodingPreset* named = FindEncodingPreset(read.preset);
    // Everything a piece says is checked against what a recording can be, so
    // that no count read here sizes or indexes anything unchecked.
    const bool sane = named != nullptr && (read.sound || std::string(sound) == "silent") &&
                      read.piece.count >= 1 && read.piece.count <= kMaxPieces &&
                      read.piece.index >= 1 && read.piece.index <= read.piece.count &&
                      read.framesPerSecond >= 1 && read.framesPerSecond <= 120 &&
                      read.fromMs < read.toMs && read.toMs <= kShowEndMs && read.width >= 2 &&
                      read.width <= 3840 && read.height >= 2 && read.height <= 2880;
    if (!sane) {
        *why = "says it is a piece of a recording no run makes (" + text + ")";
        return false;
    }
    const int64_t frameCount =
        RecordFrameCount(RecordSettings{"", read.framesPerSecond, read.fromMs, read.toMs});
    // Safe to compute only after the checks above: named is not null and the rate and count are
    // not 0. An empty piece is refused too: 1 group cut for 2 pieces leaves piece 1 with frames 0
    // to 0.
    const PieceFrames expected =
        PieceFramesOf(frameCount, PieceAlignment(*named, read.framesPerSecond), read.piece.index,
                      read.piece.count);
    if (expected.first != read.frames.first || expected.end != read.frames.end ||
        expected.end <= expected.first) {
        *why = "holds other frames than piece " + std::to_string(read.piece.index) + " of " +
               std::to_string(read.piece.count) + " of its recording would";
        return false;
    }
    *tag = read;
    return true;
}

void RecordSize(const RunOptions& options, uint32_t* width, uint32_t* height) {
    const uint32_t scale = static_cast<uint32_t>(std::max(1, options.scale));
    *width = options.width != 0 ? options.width : 640 * scale;
    *height = options.height != 0 ? options.height : 480 * scale;
}

void TakeRecordPiece(const RunOptions& options, RecordSettings* settings) {
    PieceTag tag;
    tag.piece = options.piece;
    tag.fromMs = settings->fromMs;
    tag.toMs = settings->toMs;
    tag.framesPerSecond = settings->framesPerSecond;
    tag.preset = settings->preset.name;
    RecordSize(options, &tag.width, &tag.height);
    // Read before music is cleared below: the tag tells of the whole recording's sound, though the
    // piece carries none.
    tag.sound = settings->music;
    tag.frames = PieceFramesOf(RecordFrameCount(*settings),
                               PieceAlignment(settings->preset, settings->framesPerSecond),
                               tag.piece.index, tag.piece.count);
    settings->firstFrame = tag.frames.first;
    settings->endFrame = tag.frames.end;
    settings->music = false;
    settings->comment = PieceTagText(tag);
}
