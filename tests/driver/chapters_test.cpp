// The parts as chapters: the list video sites read, and the chapters a
// recording of part of the show carries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "driver/chapters.h"
#include "driver/video_encoder.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

TEST(Chapters, ListTheEightPartsAtTheirStarts) {
    // Minutes are not padded and seconds have two digits. The last line ends in a newline too.
    EXPECT_EQ(ChapterList(),
              "0:00 Letters\n0:31 Title\n0:46 Psycho\n1:40 Metaballs\n2:14 Lattice\n"
              "2:48 Tunnel\n3:30 Tentacles\n4:01 Finale\n");
}

struct CutCase {
    // The range is in show time, the expected chapters in the recording's own time, which starts
    // at 0.
    uint32_t fromMs, toMs;
    std::vector<Chapter> chapters;
};

TEST(Chapters, ARecordingCarriesThePartsItShowsInItsOwnTime) {
    // From 28000 to 33000, Title starts at 31000 in the show and so at 3000 in the recording, and
    // it is cut off at 5000, the recording's length.
    const CutCase cases[] = {
        {0, 290000, ShowChapters()},
        {28000, 33000, {{0, 3000, "Letters"}, {3000, 5000, "Title"}}},
        // The hand-over to the tunnel belongs to the tunnel.
        {167000, 172000, {{0, 1000, "Lattice"}, {1000, 5000, "Tunnel"}}},
        {250000, 260000, {{0, 10000, "Finale"}}},
        {31000, 46000, {{0, 15000, "Title"}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromMs << " to " << c.toMs);
        const std::vector<Chapter> cut = RecordingChapters(c.fromMs, c.toMs);
        // Stops here when the lengths differ, since the loop indexes both lists.
        ASSERT_EQ(cut.size(), c.chapters.size());
        for (size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(cut[i].startMs, c.chapters[i].startMs) << i;
            EXPECT_EQ(cut[i].endMs, c.chapters[i].endMs) << i;
            EXPECT_EQ(cut[i].title, c.chapters[i].title) << i;
        }
    }
    EXPECT_EQ(ShowChapters().back().endMs, 290000u);
}

TEST(Chapters, AreWrittenIntoTheFileAsItsOwnChapters) {
    TemporaryFolder folder;
    const int fd = open("clip.part", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    VideoEncoderSettings settings;
    settings.fd = fd;
    // The file on disk is called clip.part; the encoder gets its descriptor and this other name.
    settings.containerName = "clip.mp4";
    settings.framesPerSecond = 10;
    settings.chapters = {{0, 400, "Letters"}, {400, 1200, "Title"}};
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.Open(settings, &error)) << error;
    std::vector<uint8_t> rgb(32 * 16 * 3, 100);
    std::vector<float> sound(4410, 0.0f);
    // Twelve frames at 10 a second last 1200 ms, exactly where the second chapter ends. Each frame
    // comes with 4410 samples, a tenth of a second at 44100.
    for (int f = 0; f < 12; ++f) {
        ASSERT_TRUE(encoder.AddFrame(rgb.data(), 32, 16, &error)) << error;
        ASSERT_TRUE(encoder.AddSound(sound.data(), sound.data(), 4410, &error)) << error;
    }
    ASSERT_TRUE(encoder.Finish(&error)) << error;
    // The descriptor stays the test's own, and it is closed only after Finish has completed the
    // file.
    close(fd);

    const test_support::VideoFile file = test_support::ReadVideoFile("clip.part");
    ASSERT_EQ(file.chapters.size(), 2u) << file.error;
    EXPECT_EQ(file.chapters[0].title, "Letters");
    EXPECT_EQ(file.chapters[0].startMs, 0);
    EXPECT_EQ(file.chapters[1].title, "Title");
    EXPECT_EQ(file.chapters[1].startMs, 400);
    EXPECT_EQ(file.chapters[1].endMs, 1200);
}

}  // namespace
