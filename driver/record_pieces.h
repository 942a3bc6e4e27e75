// A recording cut into pieces that separate processes (or machines) render at
// once and that are joined afterwards without being encoded again
// (record_jobs.h, join.h).
//
// Piece I of N holds the recording's frames [first, end): the whole range's
// frames, so that every frame keeps the time a single recording gives it
// (RecordFrameTimeMs of its own index). The cuts fall on the preset's key
// frames, so that each piece's groups of pictures are the single recording's;
// pieces differ in length by at most one group.
//
// Each piece says in its file's comment which piece of which recording it is,
// so that a join takes the pieces in any order and refuses a set that does not
// make one recording.
#pragma once

#include <cstdint>
#include <string>

#include "driver/encoding_preset.h"
#include "driver/recording.h"
#include "driver/run_options.h"

inline constexpr uint32_t kMaxPieces = 64;

struct PieceFrames {
    int64_t first = 0;
    int64_t end = 0;
};

// Frames from one cut to the next: one group of pictures (1 for a preset whose
// every frame is a key frame).
int64_t PieceAlignment(const EncodingPreset& preset, uint32_t framesPerSecond);
// How many pieces of frameCount frames there can be when count are asked for:
// no piece is empty.
uint32_t UsablePieces(int64_t frameCount, int64_t alignment, uint32_t count);
// The frames of piece index (from 1) of count.
PieceFrames PieceFramesOf(int64_t frameCount, int64_t alignment, uint32_t index, uint32_t count);

// What a piece says of itself.
struct PieceTag {
    RecordPiece piece;
    uint32_t fromMs = 0;
    uint32_t toMs = 0;
    uint32_t framesPerSecond = 0;
    std::string preset;
    uint32_t width = 0;
    uint32_t height = 0;
    bool sound = true;
    PieceFrames frames;

    bool SameRecording(const PieceTag& other) const;
};

// "lockstep piece 2 of 4: frames 30 to 60, 30 to 32 s at 60 fps, web, 320x240, sound".
std::string PieceTagText(const PieceTag& tag);
// The tag back from its text; false (with why) when the text is not one, or
// says something no piece of a recording can be.
bool ParsePieceTag(const std::string& text, PieceTag* tag, std::string* why);

// The settings of the piece options.piece asks for: its frames, its tag, no
// sound (the join encodes the whole range's).
void TakeRecordPiece(const RunOptions& options, RecordSettings* settings);
// The drawing size a recording's options give.
void RecordSize(const RunOptions& options, uint32_t* width, uint32_t* height);
