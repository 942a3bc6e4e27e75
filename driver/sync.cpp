#include "driver/sync.h"

#include <cstdio>
#include <string>

#include "parts/frame_info.h"
#include "platform/files.h"
#include "platform/report.h"

void ReadSyncFile(SyncEvent** head, const char* path) {
    const std::string subject = platform::FileSubject(path);
    std::FILE* file = platform::OpenDataFile(path, "rt");
    if (!file) {
        // No accents: the show runs on without them.
        platform::Report(subject, "cannot be opened; the show runs without its sync accents");
        return;
    }
    int added = 0;
    int outOfRange = 0;
    bool stopped = false;
    for (;;) {
        unsigned long time = 0;
        unsigned long id = 0;
        int fields = std::fscanf(file, "%lu %lu\n", &time, &id);
        // The read that reaches the end of the file sets the end-of-file mark, so
        // the pair of the final line is read but never added.
        if (std::feof(file))
            break;
        if (fields != 2) {
            platform::Report(subject, "entry %d is not two numbers; the %d before it are kept",
                             added + 1, added);
            stopped = true;
            break;
        }
        int32_t eventId = static_cast<int32_t>(static_cast<uint32_t>(id));
        if (eventId < 0 || eventId >= kSyncFlagCount)
            ++outOfRange;
        AddSyncEvent(head, static_cast<uint32_t>(time), eventId);
        ++added;
    }
    std::fclose(file);
    if (added == 0 && !stopped)
        platform::Report(subject, "holds no events; the show runs without its sync accents");
    if (outOfRange > 0)
        platform::Report(subject, "%d events have ids outside 0..%d and never fire", outOfRange,
                         kSyncFlagCount - 1);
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
