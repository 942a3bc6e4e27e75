// Minimise and restore, twenty times across all eight parts, in the real program
// on the real platform: every rebuild releases and reloads the whole show. Under
// the sanitizer build any leak, bad access or undefined behaviour fails the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"

namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::ReadAll;
using test_support::RunProgram;

// Two or three resets in each part (letters 0-31 s, title 31-46, psycho 46-100,
// metaballs 100-134, lattice 134-171, tunnel 168-210, tentacles 210-245, finale
// 241-290).
const std::vector<double> kResetSeconds = {5,   15,  25,  35,  45,  55,  70,  85,  105, 120,
                                           135, 150, 160, 175, 190, 205, 220, 235, 250, 270};
constexpr double kStepSeconds = 2.5;
// Three frames after each reset.
constexpr double kStillDelaySeconds = 7.5;

// Where a still three frames after a rebuild matches the run without rebuilds.
// Elsewhere the part's state does not come back with a reload: the psycho
// scene's particles start again from none; a load sets the metaballs' balls and
// the lattice's state back to their start, and the lattice draws its walkers'
// paths again from the shared random generator; the tunnel, the tentacles' trail
// and the finale feed the previous frame back into the next, so the loading
// screen shows through for many frames; the tentacles draw a new layout from the
// shared random generator at every load.
const std::vector<double> kMatchingStills = {12.5, 22.5, 32.5, 42.5, 112.5, 157.5, 167.5};

std::string List(const std::vector<double>& seconds, int copies = 1) {
    std::string list;
    for (double s : seconds)
        for (int i = 0; i < copies; ++i)
            list += (list.empty() ? "" : ",") + std::to_string(s);
    return list;
}

struct ResetLine {
    long resident = 0;
    long peak = 0;
};

std::vector<ResetLine> ResetLines(const std::string& err) {
    static const std::regex line(
        "display: reset [0-9]+ of [0-9]+ done at [0-9]+ ms \\(resident ([0-9]+) kB, peak "
        "([0-9]+) kB\\)");
    std::vector<ResetLine> lines;
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
        lines.push_back({std::stol((*it)[1]), std::stol((*it)[2])});
    return lines;
}

// The sanitizers' own reports, whatever the build.
void ExpectNoSanitizerReport(const std::string& err) {
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(err.find(report), std::string::npos) << report << "\n" << err;
}

Outcome RunShow(const std::string& resets, const std::string& stills, const std::string& out) {
    // A small quarantine, so that memory the show frees shows as freed in the
    // resident figures of a sanitizer build too.
    std::string environment =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
        "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=4 LOCKSTEP_RESET_TIMES=" +
        (resets.empty() ? std::string("''") : resets);
    return RunProgram(environment,
                      "--frames " + stills + " --out " + out + " --step " +
                          std::to_string(static_cast<int>(kStepSeconds * 1000)),
                      900);
}

TEST(DisplayResets, TwentyAcrossTheShowHoldNoMemoryAndLeaveThePicturesAlone) {
    TemporaryFolder folder;
    std::vector<double> stills;
    for (double s : kResetSeconds)
        stills.push_back(s + kStillDelaySeconds);

    const Outcome plain = RunShow("", List(stills), "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ExpectNoSanitizerReport(plain.err);

    const Outcome reset = RunShow(List(kResetSeconds), List(stills), "reset");
    ASSERT_EQ(reset.status, 0) << reset.err;
    ExpectNoSanitizerReport(reset.err);
    const std::vector<ResetLine> cycles = ResetLines(reset.err);
    ASSERT_EQ(cycles.size(), kResetSeconds.size()) << reset.err;

    // Twice the rebuilds at the same show times (each time twice, one frame
    // apart): whatever a rebuild held on to would show twenty times over.
    const Outcome twice =
        RunShow(List(kResetSeconds, 2), List({kResetSeconds.back() + 5}), "twice");
    ASSERT_EQ(twice.status, 0) << twice.err;
    ExpectNoSanitizerReport(twice.err);
    const std::vector<ResetLine> doubled = ResetLines(twice.err);
    ASSERT_EQ(doubled.size(), 2 * kResetSeconds.size()) << twice.err;
    // The two runs are separate processes: allocator caches, the GL driver's
    // arenas and the sanitizers' own bookkeeping move their peaks apart by up
    // to 37 MB on two processors with nothing beside them (4-15 MB most runs).
    // A rebuild that kept even a tenth of the show's textures would add well
    // over 100 MB across twenty more rebuilds, so this still catches it.
    constexpr long kBoundKb = 64 * 1024;
    EXPECT_LT(doubled.back().peak - cycles.back().peak, kBoundKb)
        << "peak after 20 rebuilds " << cycles.back().peak << " kB, after 40 "
        << doubled.back().peak << " kB";
    EXPECT_LT(doubled.back().resident - cycles.back().resident, kBoundKb);
    std::printf(
        "rebuilds: 20; resident at the first %ld kB (peak %ld kB), at the 20th %ld kB "
        "(peak %ld kB); after 40: resident %ld kB (peak %ld kB)\n",
        cycles.front().resident, cycles.front().peak, cycles.back().resident, cycles.back().peak,
        doubled.back().resident, doubled.back().peak);

    for (double s : kMatchingStills) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%09ld.png", static_cast<long>(s * 1000));
        const std::string a = ReadAll(std::string("plain/") + name),
                          b = ReadAll(std::string("reset/") + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs after a rebuild";
    }
}

}  // namespace
