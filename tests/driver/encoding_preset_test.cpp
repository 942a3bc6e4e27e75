// Which file names each encoding preset writes: the ending chooses the
// container, so a name the preset cannot fill is refused with the endings it can.
#include "driver/encoding_preset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The ending is taken from the last part of the path and compared without regard to case, so
// a.mp4/show.MKV is a .mkv file. A folder's ending does not count, and neither does a name that is
// nothing but .mp4.
TEST(EncodingPreset, TheEndingMustBeOneThePresetWrites) {
    struct Case {
        const char* preset;
        const char* path;
        const char* says;  // nullptr: it fits
    };
    const Case cases[] = {
        {"web", "show.mp4", nullptr},
        {"web", "dir/Show.M4V", nullptr},
        {"web", "show.mov", nullptr},
        {"party", "show.mp4", nullptr},
        {"master", "show.mkv", nullptr},
        {"master", "a.mp4/show.MKV", nullptr},
        {"web", "show.mkv", "the web preset writes .mp4, .m4v or .mov files, not .mkv"},
        {"party", "show.mkv", "the party preset writes .mp4 or .mov files, not .mkv"},
        {"master", "show.mp4", "the master preset writes .mkv files, not .mp4"},
        {"web", "show.avi", "not .avi"},
        {"web", "show", "not a name without one"},
        {"web", ".mp4", "not a name without one"},
        {"master", "dir.mkv/show", "not a name without one"},
        {"web", "show.mp4.part", "not .part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.path);
        const EncodingPreset* preset = FindEncodingPreset(c.preset);
        ASSERT_NE(preset, nullptr);
        std::string why;
        // The answer and the reason are checked together. The reason is matched as a substring, so
        // the short rows leave the list of endings open.
        EXPECT_EQ(FitsEncodingPreset(*preset, c.path, &why), c.says == nullptr) << why;
        if (c.says) {
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
    }
    // This asks about the ending alone, with no preset chosen: .mkv passes thanks to the master
    // preset.
    EXPECT_TRUE(SomePresetWrites("show.mkv"));
    EXPECT_TRUE(SomePresetWrites("show.MP4"));
    EXPECT_FALSE(SomePresetWrites("show.wav"));
    // An unknown name gives a null pointer and not the default preset.
    EXPECT_EQ(FindEncodingPreset("lossless"), nullptr);
    EXPECT_STREQ(DefaultEncodingPreset().name, "web");
}

}  // namespace
