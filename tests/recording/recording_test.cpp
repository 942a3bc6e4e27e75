// The show's program recording a video and starting late, checked against the
// stills of one run from 0. A later start runs every update on the way but only
// the renders of the hand-over chain of parts that holds it, so there is a case
// in each chain. Every case shares the run from 0 (the longest part of the work
// on a software rasteriser), so they are one test.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

using test_support::Outcome;
using test_support::RunProgram;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

std::vector<uint8_t> ReadPngRgb(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

// Bytes of two pictures that differ by more than a step of rounding.
double ShareThatDiffers(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += std::abs(int(a[i]) - int(b[i])) > 2;
    return double(differ) / double(a.size());
}

const int kMinutes = 60;

TEST(Recording, LaterStartsAndTheVideoShowWhatARunFromZeroShows) {
    TemporaryFolder folder;
    // The run from 0 every case is held against: the title (40 s), the psycho
    // scene (60 s), the metaballs (120 s), the hand-over from the box lattice to
    // the tunnel (169.48 s, 169.5 s) and the tentacles with 5 s of trail behind
    // them (215 s).
    Outcome zero =
        RunProgram(kHeadless, "--frames 40,60,120,169.48,169.5,215 --out zero", 30 * kMinutes);
    ASSERT_EQ(zero.status, 0) << zero.err;

    struct Case {
        const char* seconds;
        const char* name;
    };
    const Case cases[] = {
        {"40", "frame_000040000.png"},  {"60", "frame_000060000.png"},
        {"120", "frame_000120000.png"}, {"169.5", "frame_000169500.png"},
        {"215", "frame_000215000.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string out = std::string("from_") + c.seconds;
        Outcome late = RunProgram(
            kHeadless,
            std::string("--from ") + c.seconds + " --frames " + c.seconds + " --out " + out,
            10 * kMinutes);
        ASSERT_EQ(late.status, 0) << late.err;
        const std::vector<uint8_t> expected = ReadPngRgb("zero/" + std::string(c.name));
        const std::vector<uint8_t> got = ReadPngRgb(out + "/" + c.name);
        ASSERT_EQ(got.size(), size_t(640 * 480 * 3));
        EXPECT_EQ(got, expected) << ShareThatDiffers(got, expected) * 100 << "% of bytes differ";
    }

    // What the frames before 215 s leave behind shows: with a long step (every
    // 5 s of show time, so the tentacles draw twice) the picture is another one.
    Outcome coarse = RunProgram(kHeadless, "--frames 215 --out coarse --step 5000", 10 * kMinutes);
    ASSERT_EQ(coarse.status, 0) << coarse.err;
    EXPECT_GT(ShareThatDiffers(ReadPngRgb("coarse/frame_000215000.png"),
                               ReadPngRgb("zero/frame_000215000.png")),
              0.05);

    Outcome record =
        RunProgram(kHeadless, "--record cut.mp4 --fps 25 --from 168 --to 171", 10 * kMinutes);
    ASSERT_EQ(record.status, 0) << record.err;
    EXPECT_FALSE(std::filesystem::exists("cut.mp4.part"));
    test_support::VideoFile video = test_support::ReadVideoFile("cut.mp4");
    ASSERT_TRUE(video.error.empty()) << video.error;
    EXPECT_EQ(video.videoCodec, "h264");
    EXPECT_EQ(video.audioCodec, "aac");
    EXPECT_EQ(video.pixelFormat, "yuv420p");
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    ASSERT_EQ(video.frames.size(), 75u);
    EXPECT_NEAR(video.soundStreamSeconds, 3.0, 0.001);
    EXPECT_NEAR(video.SoundSeconds(), 3.0, 0.05);
    EXPECT_GT(video.SoundRms(), 0.01) << "the music, not silence";
    // Frame 37 shows 168 s + 37 x 40 ms.
    const double psnr =
        test_support::Psnr(video.frames[37], ReadPngRgb("zero/frame_000169480.png"));
    EXPECT_GT(psnr, 35.0);
    // Frame 37 is that picture and no neighbour of it: the hand-over moves fast.
    EXPECT_GT(psnr, test_support::Psnr(video.frames[36], ReadPngRgb("zero/frame_000169480.png")));
}

}  // namespace
