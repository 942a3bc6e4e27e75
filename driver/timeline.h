// The fixed timeline: eight rows tested in order every frame. A row runs when its
// window holds ElapsedMs (start <= ElapsedMs < end, unsigned milliseconds). Rows 5
// and 6 overlap in [168, 171) s and rows 7 and 8 in [241, 245) s: both parts run,
// the lower row first.
#pragma once

#include <cstdint>
#include <iterator>

#include "parts/frame_info.h"
#include "parts/show_parts.h"

struct TimelineRow {
    uint32_t startMs;
    uint32_t endMs;
    ShowPartId part;
};

inline constexpr TimelineRow kTimeline[] = {
    {0, 31000, kLetters},         {31000, 46000, kTitle},     {46000, 100000, kPsycho},
    {100000, 134000, kMetaballs}, {134000, 171000, kLattice}, {168000, 210000, kTunnel},
    {210000, 245000, kTentacles}, {241000, 290000, kFinale},
};
static_assert(std::size(kTimeline) == kShowPartCount, "one row per part");

// The show closes itself once ElapsedMs reaches this.
inline constexpr uint32_t kShowEndMs = 290000;
// The step of a run at the show's usual 50 frames a second, on the virtual
// clock: the way to a later start, and stills and benches unless told otherwise.
inline constexpr uint32_t kShowStepMs = 20;

// Whether the row's window holds the show time ms: the one test of which rows
// run in a frame.
constexpr bool RowHolds(const TimelineRow& row, uint32_t ms) {
    return ms >= row.startMs && ms < row.endMs;
}

// The part a frame at show time ms belongs to: the newest row holding it, the
// one taking over where two overlap (the first row's part when none does).
ShowPartId NewestPartAt(uint32_t ms);

// A part's local time: ((partClockMs) - start) x 0.001 with the single-precision
// constant, computed in double and stored as float. partClockMs is the unsigned
// difference of the frame's clock reading and PartClockStartMs.
float PartTimeOf(uint32_t partClockMs, uint32_t startMs);

// Updates and renders, in row order, every part whose window holds elapsedMs,
// setting frame->PartTime before each UpdatePart. Without render the parts are
// only updated (a frame nobody will see, whose pictures nothing keeps).
void RunTimeline(IDirect3DDevice7* device, uint32_t elapsedMs, uint32_t partClockMs,
                 FrameInfo* frame, bool render = true);
