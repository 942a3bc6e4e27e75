// The cut of a recording into pieces and what each piece says of itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/record_jobs.h"
#include "driver/record_pieces.h"

namespace {

TEST(RecordPieces, PiecesCoverTheRangeOnceCutOnGroups) {
    struct Case {
        int64_t frames, alignment;
        uint32_t count;
        std::vector<int64_t> firsts;  // each piece's first frame, then the end
    };
    // Boundaries fall at whole groups, rounded down: 17400 frames are 580 groups, an eighth is
    // 72.5, so the second piece starts at group 72, frame 2160. The last end is the frame count
    // itself, 100 and not 120 for the short group.
    const Case cases[] = {
        {120, 30, 3, {0, 30, 60, 120}},  // four groups in three pieces
        {120, 30, 4, {0, 30, 60, 90, 120}},
        {100, 30, 2, {0, 60, 100}},  // the last group is short
        {120, 1, 3, {0, 40, 80, 120}},
        {17400, 30, 8, {0, 2160, 4350, 6510, 8700, 10860, 13050, 15210, 17400}},
        {7, 1, 1, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames in " + std::to_string(c.count));
        // The expected boundaries hold only if the count asked for is used unreduced, so a smaller
        // answer stops the test here.
        ASSERT_EQ(UsablePieces(c.frames, c.alignment, c.count), c.count);
        for (uint32_t i = 1; i <= c.count; ++i) {
            const PieceFrames piece = PieceFramesOf(c.frames, c.alignment, i, c.count);
            // Pieces count from 1 and their end is exclusive: one entry serves as the end of a
            // piece and the first frame of the next, which rules out gaps and overlaps.
            EXPECT_EQ(piece.first, c.firsts[i - 1]);
            EXPECT_EQ(piece.end, c.firsts[i]);
            EXPECT_EQ(piece.first % c.alignment, 0);
        }
    }
    // No piece is empty: a range of two groups has two pieces at most.
    EXPECT_EQ(UsablePieces(60, 30, 5), 2u);
    // One frame past two groups opens a third, short group, and that is enough for a third piece.
    EXPECT_EQ(UsablePieces(61, 30, 5), 3u);
}

TEST(RecordPieces, AlignmentIsTheGroupOfThePreset) {
    EXPECT_EQ(PieceAlignment(*FindEncodingPreset("web"), 60), 30);
    // Half a second at 25 fps is 12.5 frames, rounded up to 13.
    EXPECT_EQ(PieceAlignment(*FindEncodingPreset("party"), 25), 13);
    EXPECT_EQ(PieceAlignment(*FindEncodingPreset("master"), 60), 1);
}

// The fields must agree with each other: 2 s at 60 fps are 120 frames, four groups of 30, so piece
// 2 of 4 holds frames 30 to 60. Changing one alone can make the tag one that is refused.
PieceTag ATag() {
    PieceTag tag;
    tag.piece = {2, 4};
    tag.fromMs = 30000;
    tag.toMs = 32000;
    tag.framesPerSecond = 60;
    tag.preset = "web";
    tag.width = 320;
    tag.height = 240;
    tag.sound = true;
    tag.frames = {30, 60};
    return tag;
}

TEST(RecordPieces, ATagReadsBackAsWritten) {
    for (bool sound : {true, false}) {
        PieceTag tag = ATag();
        tag.sound = sound;
        PieceTag back;
        std::string why;
        ASSERT_TRUE(ParsePieceTag(PieceTagText(tag), &back, &why)) << why;
        EXPECT_TRUE(back.SameRecording(tag));
        EXPECT_EQ(back.piece.index, 2u);
        EXPECT_EQ(back.frames.first, 30);
        EXPECT_EQ(back.frames.end, 60);
        EXPECT_EQ(back.sound, sound);
    }
}

TEST(RecordPieces, TagsNoRecordingHasAreRefused) {
    const std::string good = PieceTagText(ATag());
    // Swaps the first match only. The wording must occur in the tag text, since replace throws
    // std::out_of_range when find returns npos.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Three kinds of refusal: text that does not have the tag's form, values out of range, and
    // frames that differ from the cut worked out for that piece.
    const struct {
        std::string text;
        const char* mentions;
    } cases[] = {
        {"", "not a piece"},
        {"a holiday video", "not a piece"},
        {good + " and more", "not a piece"},
        {replaced("piece 2 of 4", "piece 5 of 4"), "no run makes"},
        {replaced("piece 2 of 4", "piece 0 of 4"), "no run makes"},
        {replaced("of 4:", "of 4000000000:"), "no run makes"},
        {replaced("web", "film"), "no run makes"},
        {replaced("60 fps", "0 fps"), "no run makes"},
        {replaced("32000 ms", "300000 ms"), "no run makes"},
        {replaced("320x240", "99999x240"), "no run makes"},
        {replaced("frames 30 to 60", "frames 30 to 61"), "other frames"},
        {replaced("frames 30 to 60", "frames -30 to 60"), "other frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PieceTag tag;
        std::string why;
        EXPECT_FALSE(ParsePieceTag(c.text, &tag, &why));
        EXPECT_NE(why.find(c.mentions), std::string::npos) << why;
    }
}

// The same options are changed step by step, so each expectation builds on the settings before it.
TEST(RecordPieces, JobsByDefaultLeaveShortRangesInOneProcess) {
    RunOptions options;
    options.kind = RunKind::kRecord;
    options.recordPath = "a.mp4";
    options.fromMs = 30000;
    options.toMs = 35000;
    EXPECT_EQ(RecordJobs(options), 1u);  // 5 s: less than a default piece
    options.jobs = 3;
    EXPECT_EQ(RecordJobs(options), 3u);
    options.jobs = 64;  // no more pieces than groups of half a second
    EXPECT_EQ(RecordJobs(options), 10u);
    // Takes precedence over the 64 jobs still asked for.
    options.flashReport = true;  // the report watches every frame in one process
    EXPECT_EQ(RecordJobs(options), 1u);
}

}  // namespace
