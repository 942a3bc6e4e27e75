// The show's way of reading the sync file, for the tests: pairs read with
// "%lu %lu\n"; a read that reaches the end of the file is not added (so the last
// line never yields an event), and reading stops at the first bad pair.
#pragma once

#include <cstdio>
#include <vector>

namespace lockstep_test {

struct SyncPair {
    unsigned long ms;
    unsigned long id;
};

inline std::vector<SyncPair> ReadSyncPairs(std::FILE* file) {
    std::vector<SyncPair> pairs;
    for (;;) {
        SyncPair p{};
        const int read = std::fscanf(file, "%lu %lu\n", &p.ms, &p.id);
        if (std::feof(file) || read != 2)
            break;
        pairs.push_back(p);
    }
    return pairs;
}

}  // namespace lockstep_test
