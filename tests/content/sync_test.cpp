// The generated sync file, read the way the show reads it: every event lies in
// the window of a part that reacts to its id, each such id comes often enough
// and never so often that a pulse restarts before it ends, the beam strobes run
// in sequence, the closing line carries no event, and events sit on hits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/content/music_decode.h"
#include "tests/content/sync_reading.h"

namespace {

using lockstep_test::ReadSyncPairs;
using lockstep_test::SyncPair;

std::filesystem::path SyncPath() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return std::filesystem::path(dir ? dir : "data") / "sync" / "sync.dat";
}

std::vector<SyncPair> ReadText(const std::string& text) {
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f)
        return {};
    std::vector<SyncPair> pairs = ReadSyncPairs(f);
    std::fclose(f);
    return pairs;
}

std::string FileText() {
    std::string text;
    std::FILE* f = std::fopen(SyncPath().c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

const std::vector<SyncPair>& Events() {
    static const std::vector<SyncPair> events = ReadText(FileText());
    return events;
}

// The reading rule itself, on the cases the show's reader is known by.
struct ReadCase {
    const char* text;
    size_t events;
};

class SyncReadingRule : public testing::TestWithParam<ReadCase> {};

TEST_P(SyncReadingRule, DropsThePairReadLast) {
    EXPECT_EQ(ReadText(GetParam().text).size(), GetParam().events) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncReadingRule,
                         testing::Values(ReadCase{"1000 0\n2000 1\n0 0\n", 2},
                                         ReadCase{"1000 0\n", 0}, ReadCase{"1000 0\n2000 1", 1},
                                         ReadCase{"1000 0\n2000 1\n", 1},
                                         ReadCase{"1000 0\nx 1\n3000 1\n0 0\n", 1}));

// Where the parts react to sync ids, and the shortest musical gap between two
// events of one id there: the length of the id's pulse, so none is cut short.
struct Reaction {
    const char* part;
    unsigned long fromMs, toMs;
    unsigned long id;
    unsigned long minGapMs;
};

constexpr Reaction kReactions[] = {
    {"metaballs", 100000, 134000, 0, 800},  {"metaballs", 100000, 134000, 1, 400},
    {"tunnel", 168000, 210000, 0, 700},     {"tunnel", 168000, 210000, 1, 700},
    {"tunnel", 168000, 210000, 2, 200},     {"tunnel", 168000, 210000, 3, 200},
    {"tunnel", 168000, 210000, 4, 200},     {"tunnel", 168000, 210000, 5, 200},
    {"tunnel", 168000, 210000, 6, 200},     {"tunnel", 168000, 210000, 7, 200},
    {"tunnel", 168000, 210000, 8, 500},     {"tunnel", 168000, 210000, 9, 500},
    {"tentacles", 210000, 245000, 0, 500},  {"tentacles", 210000, 245000, 1, 500},
    {"tentacles", 210000, 245000, 2, 500},  {"tentacles", 210000, 245000, 3, 500},
    {"tentacles", 210000, 245000, 4, 1000},
};

bool Reacts(const Reaction& r, const SyncPair& e) {
    return e.id == r.id && e.ms >= r.fromMs && e.ms < r.toMs;
}

TEST(SyncFile, HasEvents) {
    EXPECT_GE(Events().size(), 50u);
}

TEST(SyncFile, EveryEventFallsWherePartReactsToItsId) {
    for (const SyncPair& e : Events()) {
        bool read = false;
        for (const Reaction& r : kReactions)
            read = read || Reacts(r, e);
        EXPECT_TRUE(read) << "event " << e.ms << " ms, id " << e.id;
    }
}

class SyncReaction : public testing::TestWithParam<Reaction> {};

std::vector<unsigned long> TimesOf(const Reaction& r) {
    std::vector<unsigned long> times;
    for (const SyncPair& e : Events()) {
        if (Reacts(r, e))
            times.push_back(e.ms);
    }
    std::sort(times.begin(), times.end());
    return times;
}

TEST_P(SyncReaction, FiresSeveralTimes) {
    EXPECT_GE(TimesOf(GetParam()).size(), 4u) << GetParam().part << " id " << GetParam().id;
}

TEST_P(SyncReaction, NeverRestartsARunningPulse) {
    const std::vector<unsigned long> times = TimesOf(GetParam());
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], GetParam().minGapMs)
            << GetParam().part << " id " << GetParam().id << " at " << times[i] << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, SyncReaction, testing::ValuesIn(kReactions));

TEST(SyncFile, BeamStrobesBlinkInTurn) {
    std::vector<unsigned long> strobes;
    for (const SyncPair& e : Events()) {
        if (e.ms >= 168000 && e.ms < 210000 && e.id >= 2 && e.id <= 7)
            strobes.push_back(e.id);
    }
    ASSERT_FALSE(strobes.empty());
    EXPECT_EQ(strobes.size() % 6, 0u);
    for (size_t i = 0; i < strobes.size(); ++i)
        EXPECT_EQ(strobes[i], 2 + i % 6) << "strobe " << i;
}

// The pair on the last line is never added; it must be one no part would react
// to, or the generator has lost a real event to the reading rule.
TEST(SyncFile, LastLineCarriesNoEvent) {
    const std::string text = FileText();
    ASSERT_FALSE(text.empty());
    const size_t end = text.find_last_not_of(" \t\r\n");
    ASSERT_NE(end, std::string::npos);
    const size_t start = text.find_last_of('\n', end);
    const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
    unsigned long ms = 0, id = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "%lu %lu", &ms, &id), 2) << last;
    for (const Reaction& r : kReactions)
        EXPECT_FALSE(Reacts(r, {ms, id})) << last;
}

// A hit brightens the sound: the energy of the sample-to-sample steps in the
// 60 ms from the event is well above that of the 30 ms before it. Nearly every event must sit on
// such an onset; events on no hit, or on a tempo that drifts from the music's, would not.
TEST(SyncFile, EventsSitOnAudibleHits) {
    using lockstep_test::kBlocksPerSecond;
    size_t onHits = 0;
    for (const SyncPair& e : Events()) {
        const size_t at = e.ms * kBlocksPerSecond / 1000;
        ASSERT_GE(at, 9u);
        const double before = lockstep_test::MusicEdgeEnergy(at - 9, at);
        const double after = lockstep_test::MusicEdgeEnergy(at, at + 18);
        if (after > 1.2 * before)
            ++onHits;
    }
    ASSERT_FALSE(Events().empty());
    EXPECT_GE(double(onHits), 0.85 * Events().size()) << onHits << " of " << Events().size();
}

// The decoder trims the encoder's delay (the file's Info tag says how much), so
// each event's hit begins on the event itself: the sharpest attack within 20 ms
// either side of an event starts within 5 ms of it. An untrimmed delay (about
// 26 ms) or a score shifted against its events would put it elsewhere.
TEST(SyncFile, DecodedOnsetsStartOnTheirEvents) {
    std::vector<double> offsetsMs;
    for (const SyncPair& e : Events()) {
        const double t = e.ms / 1000.0;
        offsetsMs.push_back(1000.0 * (lockstep_test::SharpestOnset(t - 0.02, t + 0.02) - t));
    }
    ASSERT_FALSE(offsetsMs.empty());
    size_t within = 0;
    for (double d : offsetsMs)
        within += std::fabs(d) <= 5.0;
    std::vector<double> sorted = offsetsMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_LE(std::fabs(median), 2.0) << "median onset offset " << median << " ms";
    EXPECT_GE(double(within), 0.9 * offsetsMs.size())
        << within << " of " << offsetsMs.size() << " onsets within 5 ms; median " << median
        << " ms";
}

}  // namespace
