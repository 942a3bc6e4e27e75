// Sync events: moments of the music, read once from "data\sync\sync.dat" into a
// list sorted by time, each of which sets one entry of FrameInfo::SyncFlags in the
// first frame whose ElapsedMs reaches it.
//
// The file is text lines of "<time ms> <id>", read with "%lu %lu\n". Its final
// line carries no event (see ReadSyncFile); stored files rely on that.
#pragma once

#include <cstdint>

struct SyncEvent {
    int32_t id;       // index into SyncFlags; ids outside 0..11 never fire into it
    uint32_t time;    // trigger time on the ElapsedMs clock
    int32_t pending;  // 1 until the event fires, then 0 for good
    SyncEvent* next;  // the next later (or equal) event, or null
};

// Reads the file into the list at *head. A file that cannot be opened leaves the
// list as it is; a line that is not two numbers ends reading. An entry whose time
// no clock reading reaches (negative, or past 32 bits) is skipped, one whose id
// is outside 0..11 kept as one that never fires; each is said with its line.
void ReadSyncFile(SyncEvent** head, const char* path);

// Links a new pending node in time order: after every node with a smaller time,
// before the nodes of an equal time, except that a time equal to the head's goes
// directly after the head.
SyncEvent* AddSyncEvent(SyncEvent** head, uint32_t time, int32_t id);

// Fires every pending event with time <= elapsedMs, in list order, into syncFlags
// (kSyncFlagCount entries).
void FireSyncEvents(SyncEvent* head, uint32_t elapsedMs, int32_t* syncFlags);

void FreeSyncList(SyncEvent* head);
