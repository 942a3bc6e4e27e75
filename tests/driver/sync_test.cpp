// Sync events: the reading rule (a final line carries no event), the sorted
// insertion with its tie rule, and firing into SyncFlags.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "driver/sync.h"
#include "parts/frame_info.h"
#include "platform/files.h"
#include "tests/support/fresh_reports.h"
#include "tests/support/recording_parts.h"

namespace {

using Events = std::vector<std::pair<uint32_t, int32_t>>;  // (time, id) in list order

// Follows next from the head until null and copies what it passes, so a whole list compares in one
// EXPECT_EQ. It frees nothing, and it leaves pending out; tests that care about pending read the
// nodes themselves.
Events ListOf(const SyncEvent* head) {
    Events out;
    for (const SyncEvent* e = head; e; e = e->next)
        out.push_back({e->time, e->id});
    return out;
}

// Writes the text byte for byte ("wb" keeps \r\n and a missing last line end as given) and reads
// it into a list that starts empty. The pairs are copied out before FreeSyncList, as the nodes
// must not be read after it.
Events ReadText(const std::string& text) {
    TemporaryFolder folder;
    std::string path = folder.path() + "/sync.dat";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, path.c_str());
    Events events = ListOf(head);
    FreeSyncList(head);
    return events;
}

struct ReadCase {
    const char* name;
    const char* text;
    Events expected;
};

// The last pair is dropped whatever its numbers are: 9 9 vanishes just as 0 0 does, and a lone
// 1000 0 gives an empty list. Blank lines after the last pair must not count as the final line, or
// 0 0 would show up as an event at time 0.
TEST(ReadSyncFile, FinalLineCarriesNoEvent) {
    const ReadCase cases[] = {
        {"one line", "1000 0\n", {}},
        {"one line without a line end", "1000 0", {}},
        {"two events and a final pair", "1000 0\n2000 1\n0 0\n", {{1000, 0}, {2000, 1}}},
        {"final pair without a line end", "1000 0\n2000 1\n0 0", {{1000, 0}, {2000, 1}}},
        {"final pair with blank lines after", "1000 0\n2000 1\n0 0\n\n\n", {{1000, 0}, {2000, 1}}},
        {"white space is free", "  1000\t 0\n\n\n2000   1\r\n0 0\n", {{1000, 0}, {2000, 1}}},
        {"lines out of order are sorted",
         "3000 2\n1000 0\n2000 1\n9 9\n",
         {{1000, 0}, {2000, 1}, {3000, 2}}},
        {"empty file", "", {}},
        {"large times", "4294967295 3\n290000 4\n0 0\n", {{290000, 4}, {4294967295u, 3}}},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ReadText(c.text), c.expected) << c.name;
}

// Reading stops at the first pair that does not parse, and well-formed pairs after it are lost.
// 1000 0 is kept although no valid pair follows it, so a malformed line takes the place of the
// final line and costs no earlier event.
TEST(ReadSyncFile, MalformedLineEndsReadingAndKeepsWhatCameBefore) {
    const ReadCase cases[] = {
        {"a word", "1000 0\nabc\n2000 1\n3000 2\n", {{1000, 0}}},
        {"one number", "1000 0\n2000\nx 1\n3000 2\n", {{1000, 0}}},
        {"second number missing", "1000 0\n2000 x\n3000 2\n4000 3\n", {{1000, 0}}},
        {"malformed first line", "x 1\n1000 0\n2000 1\n", {}},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ReadText(c.text), c.expected) << c.name;
}

// Reading does not filter ids: 4294967295 is kept as -1, the same 32 bits seen as a signed number.
// The range check is therefore expected of FireSyncEvents, which the second half tries.
TEST(ReadSyncFile, IdsOutsideTheFlagsAreKeptButNeverWriteOutside) {
    Events events = ReadText("5 12\n6 4294967295\n7 3\n0 0\n");
    ASSERT_EQ(events, (Events{{5, 12}, {6, -1}, {7, 3}}));

    SyncEvent* head = nullptr;
    for (auto [time, id] : events)
        AddSyncEvent(&head, time, id);
    // The zeroed neighbours catch a write outside the flags: id -1 would land in before[3], an id
    // just past the end in after.
    struct Guarded {
        int32_t before[4];
        int32_t flags[kSyncFlagCount];
        int32_t after[4];
    } g{};
    FireSyncEvents(head, 100, g.flags);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.before[i], 0);
        EXPECT_EQ(g.after[i], 0);
    }
    for (int i = 0; i < kSyncFlagCount; ++i)
        EXPECT_EQ(g.flags[i], i == 3 ? 1 : 0) << i;
    for (SyncEvent* e = head; e; e = e->next)
        EXPECT_EQ(e->pending, 0) << "an out-of-range event is spent all the same";
    FreeSyncList(head);
}

// Both path forms, the plain one and the show's own with backslashes, must leave the null head
// untouched when there is nothing to open.
TEST(ReadSyncFile, MissingFileLeavesTheListEmpty) {
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, "/no/such/folder/sync.dat");
    EXPECT_EQ(head, nullptr);
    ReadSyncFile(&head, "data\\sync\\no_such_file.dat");
    EXPECT_EQ(head, nullptr);
}

// The path asked for differs from the one on disk in its separators and in the case of each name,
// so a plain fopen of it would fail on a case-sensitive file system.
TEST(ReadSyncFile, FindsTheShowsPathWithBackslashesAndAnyCase) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() + "/Data/SYNC");
    std::FILE* f = std::fopen((folder.path() + "/Data/SYNC/Sync.dat").c_str(), "wb");
    std::fputs("1000 0\n2000 1\n0 0\n", f);
    std::fclose(f);
    // The data folder is shared by the whole process. It is put back straight after the read, so
    // that later tests do not look in this test's folder.
    const std::string saved = platform::DataFolder();
    platform::SetDataFolder(folder.path() + "/Data");
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, "data\\sync\\sync.dat");
    platform::SetDataFolder(saved);
    EXPECT_EQ(ListOf(head), (Events{{1000, 0}, {2000, 1}}));
    FreeSyncList(head);
}

// The returned pointer is the node in the list and not a copy: after one insertion it equals the
// head. The ASSERT ends the test before a null node would be dereferenced.
TEST(AddSyncEvent, NewNodeIsPendingAndReturned) {
    SyncEvent* head = nullptr;
    SyncEvent* node = AddSyncEvent(&head, 500, 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(head, node);
    EXPECT_EQ(node->pending, 1);
    EXPECT_EQ(node->time, 500u);
    EXPECT_EQ(node->id, 4);
    EXPECT_EQ(node->next, nullptr);
    FreeSyncList(head);
}

struct TieCase {
    const char* name;
    Events inserted;
    Events expected;
};

// Trace of the two tie cases: with 5 at the head, id 2 goes behind id 1, then id 3 goes directly
// behind id 1 too, giving 1, 3, 2. With time 1 in front, each new 5 stops before the first 5 it
// meets, so the order turns round to 3, 2, 1.
TEST(AddSyncEvent, SortsByTimeWithTheTieRule) {
    const TieCase cases[] = {
        {"smaller time becomes the head", {{2000, 1}, {1000, 0}}, {{1000, 0}, {2000, 1}}},
        {"larger time goes last", {{1000, 0}, {2000, 1}}, {{1000, 0}, {2000, 1}}},
        // Equal to the head's time: directly after the head.
        {"equal to the head goes right after it",
         {{5, 1}, {5, 2}, {5, 3}},
         {{5, 1}, {5, 3}, {5, 2}}},
        // Equal to a later time: before the nodes of that time.
        {"equal to a later node goes before it",
         {{1, 0}, {5, 1}, {5, 2}, {5, 3}},
         {{1, 0}, {5, 3}, {5, 2}, {5, 1}}},
        {"between", {{1, 0}, {9, 2}, {5, 1}}, {{1, 0}, {5, 1}, {9, 2}}},
        {"equal to the head with a larger node after",
         {{5, 1}, {9, 2}, {5, 3}},
         {{5, 1}, {5, 3}, {9, 2}}},
    };
    for (const TieCase& c : cases) {
        SyncEvent* head = nullptr;
        for (auto [time, id] : c.inserted)
            AddSyncEvent(&head, time, id);
        EXPECT_EQ(ListOf(head), c.expected) << c.name;
        FreeSyncList(head);
    }
}

// GoogleTest builds a new fixture object for each test, so the list starts empty and the flags at
// 0. TearDown frees the list even when an ASSERT has left the test body early.
class Firing : public ::testing::Test {
  protected:
    void TearDown() override { FreeSyncList(head_); }
    SyncEvent* head_ = nullptr;
    int32_t flags_[kSyncFlagCount] = {};
};

TEST_F(Firing, TimeEqualToElapsedFires) {
    AddSyncEvent(&head_, 1000, 2);
    FireSyncEvents(head_, 999, flags_);
    EXPECT_EQ(flags_[2], 0);
    EXPECT_EQ(head_->pending, 1);
    FireSyncEvents(head_, 1000, flags_);
    EXPECT_EQ(flags_[2], 1);
    EXPECT_EQ(head_->pending, 0);
}

// A strict "time below elapsed" comparison would hold this event back until the clock had moved
// on.
TEST_F(Firing, TimeZeroFiresInTheFirstFrame) {
    AddSyncEvent(&head_, 0, 7);
    FireSyncEvents(head_, 0, flags_);
    EXPECT_EQ(flags_[7], 1);
}

// The flag is cleared by hand because a second firing would otherwise be invisible: 1 written over
// 1 looks the same.
TEST_F(Firing, EachEventFiresOnce) {
    AddSyncEvent(&head_, 100, 1);
    FireSyncEvents(head_, 150, flags_);
    ASSERT_EQ(flags_[1], 1);
    flags_[1] = 0;  // a part reacted
    FireSyncEvents(head_, 200, flags_);
    FireSyncEvents(head_, 100000, flags_);
    EXPECT_EQ(flags_[1], 0);
}

// A flag holds 1 and not a count, so the second event of the same id adds nothing, yet it must
// lose its pending mark too.
TEST_F(Firing, SameTimeSameIdSetsTheFlagOnceAndSpendsBoth) {
    AddSyncEvent(&head_, 300, 5);
    AddSyncEvent(&head_, 300, 5);
    FireSyncEvents(head_, 300, flags_);
    EXPECT_EQ(flags_[5], 1);
    EXPECT_EQ(head_->pending, 0);
    EXPECT_EQ(head_->next->pending, 0);
}

// The call at 500 fires nothing; the one at 5000 has to catch up with 1000, 2000 and 3000 at once
// and still leave 9000 alone.
TEST_F(Firing, PastEventsAllFireTogether) {
    // As after a minimise: the clock jumped over several events.
    AddSyncEvent(&head_, 1000, 0);
    AddSyncEvent(&head_, 2000, 1);
    AddSyncEvent(&head_, 3000, 2);
    AddSyncEvent(&head_, 9000, 3);
    FireSyncEvents(head_, 500, flags_);
    FireSyncEvents(head_, 5000, flags_);
    EXPECT_EQ(flags_[0], 1);
    EXPECT_EQ(flags_[1], 1);
    EXPECT_EQ(flags_[2], 1);
    EXPECT_EQ(flags_[3], 0);
}

TEST_F(Firing, FlagsAreNeverClearedByFiring) {
    flags_[4] = 1;  // set earlier, not yet seen by a part
    AddSyncEvent(&head_, 10, 6);
    FireSyncEvents(head_, 20, flags_);
    EXPECT_EQ(flags_[4], 1);
    EXPECT_EQ(flags_[6], 1);
}

// A null head is ordinary input here, since a missing or empty sync file leaves the list that way.
TEST_F(Firing, EmptyListFiresNothing) {
    FireSyncEvents(nullptr, 100000, flags_);
    for (int32_t f : flags_)
        EXPECT_EQ(f, 0);
}

}  // namespace
