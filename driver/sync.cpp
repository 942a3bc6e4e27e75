#include "driver/sync.h"

#include <cstdio>

#include "parts/frame_info.h"
#include "platform/files.h"

void ReadSyncFile(SyncEvent** head, const char* path) {
    std::FILE* file = platform::OpenDataFile(path, "rt");
    if (!file)
        return;  // no accents: the show runs on without them
    int added = 0;
    int outOfRange = 0;
    for (;;) {
        unsigned long time = 0;
        unsigned long id = 0;
        int fields = std::fscanf(file, "%lu %lu\n", &time, &id);
        // The read that reaches the end of the file sets the end-of-file mark, so
        // the pair of the final line is read but never added.
        if (std::feof(file))
            break;
        if (fields != 2) {
            std::fprintf(stderr,
                         "sync: %s: entry %d is not two numbers; the %d before it are kept\n", path,
                         added + 1, added);
            break;
        }
        int32_t eventId = static_cast<int32_t>(static_cast<uint32_t>(id));
        if (eventId < 0 || eventId >= kSyncFlagCount)
            ++outOfRange;
        AddSyncEvent(head, static_cast<uint32_t>(time), eventId);
        ++added;
    }
    std::fclose(file);
    if (outOfRange > 0)
        std::fprintf(stderr, "sync: %s: %d events have ids outside 0..%d and never fire\n", path,
                     outOfRange, kSyncFlagCount - 1);
}

SyncEvent* AddSyncEvent(SyncEvent** head, uint32_t time, int32_t id) {
    auto* node = new SyncEvent{id, time, 1, nullptr};
    if (!*head) {
        *head = node;
        return node;
    }
    if (time < (*head)->time) {
        node->next = *head;
        *head = node;
        return node;
    }
    SyncEvent* at = *head;
    while (at->next && at->next->time < time)
        at = at->next;
    node->next = at->next;
    at->next = node;
    return node;
}

void FireSyncEvents(SyncEvent* head, uint32_t elapsedMs, int32_t* syncFlags) {
    for (SyncEvent* e = head; e; e = e->next) {
        if (!e->pending || e->time > elapsedMs)
            continue;
        if (e->id >= 0 && e->id < kSyncFlagCount)
            syncFlags[e->id] = 1;
        e->pending = 0;
    }
}

void FreeSyncList(SyncEvent* head) {
    while (head) {
        SyncEvent* next = head->next;
        delete head;
        head = next;
    }
}
