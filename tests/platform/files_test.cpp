// Where the show looks for its data folder: the environment first, then beside the
// program, then the working folder, then an installed share/lockstep/data next to
// the program's bin folder. Each case lays out a small tree with only some of
// those folders and expects the first one present in that order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

enum class Found { Environment, BesideProgram, WorkingFolder, Installed, NotFound };

struct Layout {
    const char* name;
    bool environment;
    bool besideProgram;
    bool workingFolder;
    bool installed;
    Found expected;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class DataFolderSearch : public ::testing::TestWithParam<Layout> {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "lockstep_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(Bin());
        fs::create_directories(Work());
        fs::current_path(Work());
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(root_, ec);
    }
    fs::path Bin() const { return root_ / "prefix" / "bin"; }
    fs::path Work() const { return root_ / "work"; }
    fs::path Installed() const { return root_ / "prefix" / "share" / "lockstep" / "data"; }

    fs::path root_;
    fs::path previous_;
};

TEST_P(DataFolderSearch, TakesTheFirstFolderPresent) {
    const Layout& layout = GetParam();
    const std::string environment = layout.environment ? (root_ / "chosen").string() : "";
    if (layout.besideProgram)
        fs::create_directories(Bin() / "data");
    if (layout.workingFolder)
        fs::create_directories(Work() / "data");
    if (layout.installed)
        fs::create_directories(Installed());

    const std::string found = platform::SearchDataFolder(environment, Bin().string());

    switch (layout.expected) {
        case Found::Environment:
            EXPECT_EQ(found, environment);
            break;
        case Found::BesideProgram:
            EXPECT_EQ(fs::path(found), Bin() / "data");
            break;
        case Found::WorkingFolder:
        case Found::NotFound:
            // Relative, so messages about missing files name the working folder.
            EXPECT_EQ(found, "data");
            break;
        case Found::Installed:
            // Written without "bin/..", as a user would look for it.
            EXPECT_EQ(fs::path(found), Installed());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DataFolderSearch,
    ::testing::Values(
        Layout{"EnvironmentOverEverything", true, true, true, true, Found::Environment},
        Layout{"BesideProgramOverTheRest", false, true, true, true, Found::BesideProgram},
        Layout{"WorkingFolderOverInstalled", false, false, true, true, Found::WorkingFolder},
        Layout{"InstalledWhenAloneOfAll", false, false, false, true, Found::Installed},
        Layout{"NothingAnywhere", false, false, false, false, Found::NotFound}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A program whose own folder could not be read (no /proc) still honours the
// working folder and does not take a share folder relative to nowhere.
TEST_F(DataFolderSearch, UnknownProgramFolderSkipsTheInstalledFolder) {
    fs::create_directories(root_ / "share" / "lockstep" / "data");
    fs::current_path(root_ / "share");
    EXPECT_EQ(platform::SearchDataFolder("", ""), "data");
}

}  // namespace
