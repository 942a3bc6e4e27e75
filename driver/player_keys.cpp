/*
 * Maps a key press to an action and a target time, without carrying it out or keeping any state.
 * The seeks go through SeekTo, which clamps to the range from 0 to the last frame's start.
 */
#include "driver/player_keys.h"

#include <algorithm>

#include "driver/timeline.h"

namespace {

constexpr uint32_t kShortSeekMs = 5000;
constexpr uint32_t kLongSeekMs = 30000;
// Page Up within this much of a part's start goes to the part before.
constexpr uint32_t kPartRewindMs = 1000;
constexpr uint32_t kLastFrameMs = kShowEndMs - kShowStepMs;

PlayerKey SeekTo(int64_t ms) {
    return {PlayerAction::kSeek, static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, kLastFrameMs))};
}

// With a part starting at 60000, a time of 60500 gives the start before it and 61000 gives 60000;
// with no match the result is 0.
uint32_t PreviousPartStart(uint32_t nowMs) {
    uint32_t start = 0;
    for (const TimelineRow& row : kTimeline)
        if (row.startMs + kPartRewindMs <= nowMs)
            start = std::max(start, row.startMs);
    return start;
}

PlayerKey NextPartStart(uint32_t nowMs) {
    // The first later start is taken, so the rows must rise; in the last part the key does
    // nothing.
    for (const TimelineRow& row : kTimeline)
        if (row.startMs > nowMs)
            return SeekTo(row.startMs);
    return {};
}

}  // namespace

PlayerKey PlayerKeyAt(WPARAM key, uint32_t nowMs, bool paused) {
    // Signed, so that a step back from near 0 goes negative and is clamped, not wrapped.
    const int64_t now = nowMs;
    switch (key) {
        case VK_SPACE:
            return {PlayerAction::kTogglePause, nowMs};
        case VK_LEFT:
            return SeekTo(now - kShortSeekMs);
        case VK_RIGHT:
            return SeekTo(now + kShortSeekMs);
        case VK_DOWN:
            return SeekTo(now - kLongSeekMs);
        case VK_UP:
            return SeekTo(now + kLongSeekMs);
        case VK_PRIOR:
            return SeekTo(PreviousPartStart(nowMs));
        case VK_NEXT:
            return NextPartStart(nowMs);
        case VK_HOME:
            return SeekTo(0);
        case VK_OEM_COMMA:
            return paused ? SeekTo(now - kShowStepMs) : PlayerKey{};
        case VK_OEM_PERIOD:
            return paused ? SeekTo(now + kShowStepMs) : PlayerKey{};
        default:
            return {};
    }
}
