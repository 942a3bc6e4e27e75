// Stills reached by seeking, in the real program on the real platform: each
// time visited in the order given, reached from the one before backward or
// forward through the checkpoints the run took on its way, must be the same
// bytes as the still a run in time order writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"

namespace {

using test_support::Outcome;
using test_support::ReadAll;
using test_support::RunProgram;

// Show milliseconds, in the order visited: backward and forward, inside parts
// and across every hand-over (letters 0-31 s, title 31-46, psycho 46-100,
// metaballs 100-134, lattice 134-171, tunnel 168-210 over the lattice's wipe,
// tentacles 210-245, finale 241-290 inside the tentacles' iris), a time between
// two frames among them.
const std::vector<int> kVisits = {285000, 30500,  31020,  242000, 169500, 100020, 45980,
                                  210020, 168000, 134020, 60000,  241500, 5000,   289000,
                                  170990, 46000,  244990, 209980, 99990,  133980, 30990};

std::string List(const std::vector<int>& ms) {
    std::string list;
    char item[32];
    for (int m : ms) {
        std::snprintf(item, sizeof item, "%s%.3f", list.empty() ? "" : ",", m / 1000.0);
        list += item;
    }
    return list;
}

std::string StillName(int ms) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%09d.png", ms);
    return name;
}

// The show times of the "written" lines, in the order written.
std::vector<int> WrittenOrder(const std::string& err) {
    static const std::regex line("frame_([0-9]{9})\\.png: written");
    std::vector<int> order;
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
        order.push_back(std::stoi((*it)[1]));
    return order;
}

Outcome RunStills(const std::string& arguments) {
    return RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", arguments, 900);
}

TEST(SeekStills, EveryStillReachedBySeekingIsTheStillOfARunInTimeOrder) {
    TemporaryFolder folder;
    const Outcome inOrder = RunStills("--frames " + List(kVisits) + " --out order");
    ASSERT_EQ(inOrder.status, 0) << inOrder.err;
    const Outcome seeking = RunStills("--frames " + List(kVisits) + " --seek --out seek");
    ASSERT_EQ(seeking.status, 0) << seeking.err;

    EXPECT_EQ(WrittenOrder(seeking.err), kVisits) << "not visited in the order given";
    for (int ms : kVisits) {
        const std::string a = ReadAll("order/" + StillName(ms));
        const std::string b = ReadAll("seek/" + StillName(ms));
        ASSERT_FALSE(a.empty()) << StillName(ms);
        EXPECT_TRUE(a == b) << StillName(ms) << " differs when reached by seeking";
    }
}

// With a multisampled picture the checkpoints copy every sample: the
// tentacles' trails, drawn over what a checkpoint put back, resolve as in a
// run in time order.
TEST(SeekStills, MultisampledStillsReachedBySeekingAreTheStillsInTimeOrder) {
    TemporaryFolder folder;
    const std::vector<int> visits = {215000, 213010, 214990};
    // In time order from a later start, which is reached as a run from 0 has it.
    const Outcome inOrder =
        RunStills("--msaa 4 --from 209 --frames " + List(visits) + " --out order");
    ASSERT_EQ(inOrder.status, 0) << inOrder.err;
    const Outcome seeking = RunStills("--msaa 4 --frames " + List(visits) + " --seek --out seek");
    ASSERT_EQ(seeking.status, 0) << seeking.err;
    for (int ms : visits) {
        const std::string a = ReadAll("order/" + StillName(ms));
        ASSERT_FALSE(a.empty()) << StillName(ms);
        EXPECT_TRUE(a == ReadAll("seek/" + StillName(ms)))
            << StillName(ms) << " differs when reached by seeking";
    }
}

}  // namespace
