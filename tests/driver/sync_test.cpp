// Sync events: the reading rule (a final line carries no event), the sorted
// insertion with its tie rule, and firing into SyncFlags.
#include <gtest/gtest.h>

#include <algorithm>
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

// Copies the list into plain pairs by following next, so a whole list can be compared in one
// expectation, order included. It ignores pending and frees nothing; the caller still owns the
// nodes. A null head gives an empty result.
Events ListOf(const SyncEvent* head) {
    Events out;
    for (const SyncEvent* e = head; e; e = e->next)
        out.push_back({e->time, e->id});
    return out;
}

// Where ReadText's file was, as a message names it.
std::string gLastPath;
// Holds the path of the latest ReadText call only. Each call makes a new temporary folder, so an
// expected message has to be built after the read it describes.
std::string Path() {
    return gLastPath;
}

// Takes text through a real file and back out as pairs. The binary mode keeps line ends exactly as
// the case spells them, such as "\r\n" or none at the end. The events are copied out before the
// list is freed, so the result outlives both the nodes and the folder.
Events ReadText(const std::string& text) {
    TemporaryFolder folder;
    std::string path = folder.path() + "/sync.dat";
    gLastPath = platform::FileSubject(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, path.c_str());
    Events events = ListOf(head);
    FreeSyncList(head);
    return events;
}

// One file text and the events it must leave, in list order rather than file order.
struct ReadCase {
    const char* name;
    const char* text;
    Events expected;
};

// The last pair is dropped whatever its numbers are. In the unsorted case "9 9" would sort to the
// front if it were kept, so its absence shows that the final line is recognised by its place in
// the file and not by being "0 0". A file of one line therefore yields nothing.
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

// The final-line rule does not apply when reading stops at a malformed line: in "1000 0\nabc" the
// entry just before the bad line is kept. White space includes line ends, so in "2000\nx 1" the
// second number is looked for on the next line, and the x found there ends the reading.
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

TEST(ReadSyncFile, IdsOutsideTheFlagsAreKeptButNeverWriteOutside) {
    Events events = ReadText("5 12\n6 4294967295\n7 3\n0 0\n");
    ASSERT_EQ(events, (Events{{5, 12}, {6, -1}, {7, 3}}));

    // ReadText has already freed its own list, so the same events are put into a new one that can
    // be fired.
    SyncEvent* head = nullptr;
    for (auto [time, id] : events)
        AddSyncEvent(&head, time, id);
    // The flags sit between two zeroed arrays that would catch a stray write. With flags 0 to 11,
    // an unchecked id 12 would land in after[0] and an id of -1 in before[3].
    struct Guarded {
        int32_t before[4];
        int32_t flags[kSyncFlagCount];
        int32_t after[4];
    } g{};
    // An elapsed time of 100 is past all three events, so each one is due and only the id decides
    // whether a flag is set.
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

// Entries that cannot fire are said one by one, with their line, their text
// and what becomes of them; the good ones around them fire as before.
TEST(ReadSyncFile, EntriesThatCannotFireAreSaidByLine) {
    // Ties a text to both the events kept and the exact messages printed, one string per line of
    // output.
    struct Case {
        const char* name;
        const char* text;
        Events expected;
        std::vector<std::string> lines;  // after "lockstep: <path>: "
    };
    const Case cases[] = {
        {"a negative time",
         "1000 0\n-103400 1\n2000 2\n0 0\n",
         {{1000, 0}, {2000, 2}},
         {"line 2, \"-103400 1\": the time -103400 is negative; the entry is skipped"}},
        {"a time of 2^32 and one past it, which would wrap to 1000",
         "4294967296 1\n4294968296 2\n3000 3\n0 0\n",
         {{3000, 3}},
         {"line 1, \"4294967296 1\": the time 4294967296 is past the last one a time can hold, "
          "4294967295 ms; the entry is skipped",
          "line 2, \"4294968296 2\": the time 4294968296 is past the last one a time can hold, "
          "4294967295 ms; the entry is skipped"}},
        {"a time of 26 digits",
         "12345678901234567890123456 4\n5000 5\n0 0\n",
         {{5000, 5}},
         {"line 1, \"123456789012345678901234... 4\": the time 123456789012345678901234... is "
          "past the last one a time can hold, 4294967295 ms; the entry is skipped"}},
        {"ids outside the flags, one that would wrap to 0",
         "\n\n5 12\n6 4294967296\n7 -2\n8 3\n0 0\n",
         {{5, 12}, {6, -1}, {7, -1}, {8, 3}},
         {"line 3, \"5 12\": the id 12 is outside 0..11; it never fires",
          "line 4, \"6 4294967296\": the id 4294967296 is outside 0..11; it never fires",
          "line 5, \"7 -2\": the id -2 is outside 0..11; it never fires"}},
        {"an entry over two lines is named by its first",
         "1000 0\n-5\n\n 1\n0 0\n",
         {{1000, 0}},
         {"line 2, \"-5 1\": the time -5 is negative; the entry is skipped"}},
        {"a line that is not two numbers ends reading",
         "1000 0\n2000 \x01x\n3000 2\n",
         {{1000, 0}},
         {"line 2 is not two numbers (at \"\\x01x\"); reading stops, keeping the 1 entry before "
          "it"}},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const Events events = ReadText(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(events, c.expected) << c.name;
        std::string expected;
        for (const std::string& line : c.lines)
            expected += "lockstep: " + Path() + ": " + line + "\n";
        // Comparing the whole output, not searching in it, also fails on any additional message.
        EXPECT_EQ(err, expected) << c.name;
    }
}

TEST(ReadSyncFile, ManyBadEntriesAreSaidTenTimesThenCounted) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "-" + std::to_string(i + 1) + " 0\n";
    text += "1000 1\n0 0\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadText(text), (Events{{1000, 1}}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 11) << err;
    EXPECT_NE(err.find("line 10, \"-10 0\""), std::string::npos) << err;
    EXPECT_EQ(err.find("line 11,"), std::string::npos) << err;
    EXPECT_NE(err.find(": 15 more entries are skipped or never fire\n"), std::string::npos) << err;
}

// Tried with an absolute path and with one in the show's backslash form. The head stays null both
// times, so there is nothing to free.
TEST(ReadSyncFile, MissingFileLeavesTheListEmpty) {
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, "/no/such/folder/sync.dat");
    EXPECT_EQ(head, nullptr);
    ReadSyncFile(&head, "data\\sync\\no_such_file.dat");
    EXPECT_EQ(head, nullptr);
}

// The file on disk is Data/SYNC/Sync.dat while the request is all lower case, and the leading
// "data" of the request stands for the folder that was set.
TEST(ReadSyncFile, FindsTheShowsPathWithBackslashesAndAnyCase) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() + "/Data/SYNC");
    std::FILE* f = std::fopen((folder.path() + "/Data/SYNC/Sync.dat").c_str(), "wb");
    std::fputs("1000 0\n2000 1\n0 0\n", f);
    std::fclose(f);
    // The data folder is a process-wide setting that would outlast this test, so it is put back
    // once the read is done.
    const std::string saved = platform::DataFolder();
    platform::SetDataFolder(folder.path() + "/Data");
    SyncEvent* head = nullptr;
    ReadSyncFile(&head, "data\\sync\\sync.dat");
    platform::SetDataFolder(saved);
    EXPECT_EQ(ListOf(head), (Events{{1000, 0}, {2000, 1}}));
    FreeSyncList(head);
}

// The returned pointer is the node in the list itself, not a second object, so freeing the list
// also ends its use.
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

// Traced for three events at time 5: 2 goes after the head 1, then 3 also goes directly after 1,
// giving 1, 3, 2. With an earlier head at time 1, each new event goes before its equals, giving 3,
// 2, 1.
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

// Each test gets a new fixture, so it starts with an empty list and cleared flags. Tests add to
// head_ and leave the freeing to TearDown, which also runs after a failed assertion and may be
// handed a null head.
class Firing : public ::testing::Test {
  protected:
    void TearDown() override { FreeSyncList(head_); }
    SyncEvent* head_ = nullptr;
    int32_t flags_[kSyncFlagCount] = {};
};

// Checks both sides of the limit: 999 leaves the event pending, 1000 spends it.
TEST_F(Firing, TimeEqualToElapsedFires) {
    AddSyncEvent(&head_, 1000, 2);
    FireSyncEvents(head_, 999, flags_);
    EXPECT_EQ(flags_[2], 0);
    EXPECT_EQ(head_->pending, 1);
    FireSyncEvents(head_, 1000, flags_);
    EXPECT_EQ(flags_[2], 1);
    EXPECT_EQ(head_->pending, 0);
}

TEST_F(Firing, TimeZeroFiresInTheFirstFrame) {
    AddSyncEvent(&head_, 0, 7);
    FireSyncEvents(head_, 0, flags_);
    EXPECT_EQ(flags_[7], 1);
}

// Clearing the flag by hand is what makes a second firing visible; without it, a flag set again
// would still read 1.
TEST_F(Firing, EachEventFiresOnce) {
    AddSyncEvent(&head_, 100, 1);
    FireSyncEvents(head_, 150, flags_);
    ASSERT_EQ(flags_[1], 1);
    flags_[1] = 0;  // a part reacted
    FireSyncEvents(head_, 200, flags_);
    FireSyncEvents(head_, 100000, flags_);
    EXPECT_EQ(flags_[1], 0);
}

// A flag is set to 1, not counted up, so two equal events leave 1 and not 2. Both nodes must be
// spent, or the second would raise the flag again in a later frame.
TEST_F(Firing, SameTimeSameIdSetsTheFlagOnceAndSpendsBoth) {
    AddSyncEvent(&head_, 300, 5);
    AddSyncEvent(&head_, 300, 5);
    FireSyncEvents(head_, 300, flags_);
    EXPECT_EQ(flags_[5], 1);
    EXPECT_EQ(head_->pending, 0);
    EXPECT_EQ(head_->next->pending, 0);
}

TEST_F(Firing, PastEventsAllFireTogether) {
    // As after a minimise: the clock jumped over several events.
    AddSyncEvent(&head_, 1000, 0);
    AddSyncEvent(&head_, 2000, 1);
    AddSyncEvent(&head_, 3000, 2);
    AddSyncEvent(&head_, 9000, 3);
    // At 500 nothing is due; the jump to 5000 then passes 1000, 2000 and 3000 in a single call,
    // while 9000 stays ahead.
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

TEST_F(Firing, EmptyListFiresNothing) {
    FireSyncEvents(nullptr, 100000, flags_);
    for (int32_t f : flags_)
        EXPECT_EQ(f, 0);
}

}  // namespace
