// Each rule picks, inside one part's window, the hits of one voice on one step
// of every barEvery-th bar. The windows and ids are those the parts read:
// metaballs 0 (panels jump) and 1 (balls swell); tunnel 0 (view kick), 1 (ball
// kick), 2 to 7 (one beam each, on the six stabs that end every fourth bar),
// 8 and 9 (blob echoes); tentacles 0 (pump), 1 and 2 (trail stretch), 3 (tumble
// kick), 4 (sparks).
#include "tools/content/sync_events.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content::music {
namespace {

struct SyncRule {
    uint32_t fromMs;
    uint32_t toMs;  // exclusive
    uint32_t id;
    Voice voice;
    int step;
    int barEvery;
    int barPhase;
    int firstBar;  // of the note's section
};

constexpr uint32_t kMetaFrom = 100000, kMetaTo = 134000;
constexpr uint32_t kTunnelFrom = 168000, kTunnelTo = 210000;
constexpr uint32_t kTentFrom = 210000, kTentTo = 245000;

constexpr std::array<SyncRule, 17> kRules = {{
    // The panels fly in during the first four seconds: start the jumps after.
    {kMetaFrom, kMetaTo, 0, Voice::Crash, 0, 2, 0, 2},
    {kMetaFrom, kMetaTo, 1, Voice::Snare, 12, 1, 0, 2},
    {kTunnelFrom, kTunnelTo, 0, Voice::Crash, 0, 2, 0, 2},
    {kTunnelFrom, kTunnelTo, 1, Voice::Snare, 4, 2, 1, 0},
    {kTunnelFrom, kTunnelTo, 2, Voice::Stab, 0, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 3, Voice::Stab, 3, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 4, Voice::Stab, 6, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 5, Voice::Stab, 8, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 6, Voice::Stab, 11, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 7, Voice::Stab, 14, 4, 3, 0},
    {kTunnelFrom, kTunnelTo, 8, Voice::Clap, 12, 4, 0, 0},
    {kTunnelFrom, kTunnelTo, 9, Voice::Clap, 12, 4, 2, 0},
    {kTentFrom, kTentTo, 0, Voice::Kick, 0, 2, 0, 0},
    {kTentFrom, kTentTo, 1, Voice::Snare, 4, 2, 0, 0},
    {kTentFrom, kTentTo, 2, Voice::Snare, 4, 2, 1, 0},
    {kTentFrom, kTentTo, 3, Voice::Crash, 0, 4, 0, 0},
    {kTentFrom, kTentTo, 4, Voice::OpenHat, 14, 2, 1, 0},
}};

uint32_t Milliseconds(double seconds) {
    return static_cast<uint32_t>(std::floor(seconds * 1000.0 + 0.5));
}

bool Matches(const SyncRule& r, const Note& n, uint32_t ms) {
    return n.voice == r.voice && n.step == r.step && !n.echo && ms >= r.fromMs && ms < r.toMs &&
           n.bar >= r.firstBar && n.bar % r.barEvery == r.barPhase;
}

}  // namespace

std::vector<SyncEvent> ChooseSyncEvents(const Score& score) {
    std::vector<SyncEvent> events;
    for (const Note& n : score.notes) {
        const uint32_t ms = Milliseconds(n.start);
        for (const SyncRule& r : kRules) {
            if (Matches(r, n, ms))
                events.push_back({ms, r.id});
        }
    }
    std::sort(events.begin(), events.end(), [](const SyncEvent& a, const SyncEvent& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.id < b.id;
    });
    // A fill can put a second hit of the same voice on a chosen step.
    events.erase(std::unique(events.begin(), events.end(),
                             [](const SyncEvent& a, const SyncEvent& b) {
                                 return a.ms == b.ms && a.id == b.id;
                             }),
                 events.end());
    return events;
}

std::string FormatSyncFile(const std::vector<SyncEvent>& events) {
    std::string text;
    for (const SyncEvent& e : events)
        text += std::to_string(e.ms) + " " + std::to_string(e.id) + "\n";
    text += "0 0\n";
    return text;
}

}  // namespace content::music
