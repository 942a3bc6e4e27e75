// Drum patterns: four-on-the-floor kick, back-beat snare and clap, hats, crashes
// on phrase starts, a fill in the last bar of each section and a small one every
// eight bars.
#include <algorithm>
#include <cstdint>

#include "tools/content/music_arrangement.h"
#include "tools/content/music_score_bars.h"

namespace content::music {
namespace {

struct BarShape {
    bool bigFill;    // snare run and toms over the second half of the bar
    bool smallFill;  // three snare hits leading into the next phrase
};

BarShape ShapeOf(int section, int bar, uint32_t layers) {
    const bool last = bar == kSections[section].bars - 1;
    BarShape shape{};
    shape.bigFill = last && (layers & kKick) && (layers & kSnare);
    shape.smallFill = !last && bar % 8 == 7 && (layers & kSnare);
    return shape;
}

void AddKicks(Score& s, int section, int bar, const BarShape& shape) {
    for (int step = 0; step < 16; step += 4) {
        if (shape.bigFill && step == 12)
            continue;
        s.notes.push_back(NoteAt(Voice::Kick, section, bar, step, step == 0 ? 1.0f : 0.92f, 0.0f));
    }
}

void AddBackBeat(Score& s, Voice voice, int section, int bar, const BarShape& shape, float pan) {
    for (int step : {4, 12}) {
        if (shape.bigFill && step >= 8)
            continue;
        s.notes.push_back(NoteAt(voice, section, bar, step, 0.85f, pan));
    }
}

void AddFills(Score& s, int section, int bar, const BarShape& shape) {
    if (shape.smallFill) {
        for (int i = 0; i < 3; ++i) {
            s.notes.push_back(NoteAt(Voice::Snare, section, bar, 13 + i, 0.35f + 0.15f * i, 0.1f));
        }
    }
    if (!shape.bigFill)
        return;
    for (int i = 0; i < 4; ++i) {
        s.notes.push_back(NoteAt(Voice::Snare, section, bar, 8 + i, 0.5f + 0.1f * i, 0.0f));
    }
    static constexpr int kTomPitch[4] = {52, 52, 47, 42};
    static constexpr float kTomPan[4] = {0.4f, 0.4f, 0.0f, -0.4f};
    for (int i = 0; i < 4; ++i) {
        Note tom = NoteAt(Voice::Tom, section, bar, 12 + i, 0.85f, kTomPan[i]);
        tom.pitches[0] = kTomPitch[i];
        tom.pitchCount = 1;
        s.notes.push_back(tom);
    }
}

// A fixed pseudo-random loudness between 0.85 and 1.15 for each quiet hat, so
// the sixteenths do not sound like a machine.
float Humanise(int section, int bar, int step) {
    uint32_t h = static_cast<uint32_t>((section * 64 + bar) * 16 + step) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return 0.85f + 0.3f * static_cast<float>(h & 0xFFFF) / 65535.0f;
}

void AddHats(Score& s, int section, int bar, uint32_t layers, const BarShape& shape) {
    for (int step = 0; step < 16; ++step) {
        if (shape.bigFill && step >= 8)
            break;
        const bool offBeat = step % 4 == 2;
        if (offBeat && (layers & kOpenHats)) {
            s.notes.push_back(NoteAt(Voice::OpenHat, section, bar, step, 0.5f, -0.25f));
        } else if (offBeat && (layers & (kHats8 | kHats16))) {
            s.notes.push_back(NoteAt(Voice::ClosedHat, section, bar, step, 0.55f, 0.3f));
        } else if (layers & kHats16) {
            const float v = (step % 2 == 0 ? 0.32f : 0.22f) * Humanise(section, bar, step);
            s.notes.push_back(NoteAt(Voice::ClosedHat, section, bar, step, v, 0.3f));
        }
    }
}

}  // namespace

void AddDrumBar(Score& score, int section, int bar, uint32_t layers) {
    const BarShape shape = ShapeOf(section, bar, layers);
    if (layers & kKick)
        AddKicks(score, section, bar, shape);
    if (layers & kSnare)
        AddBackBeat(score, Voice::Snare, section, bar, shape, 0.05f);
    if (layers & kClap)
        AddBackBeat(score, Voice::Clap, section, bar, shape, -0.1f);
    AddFills(score, section, bar, shape);
    AddHats(score, section, bar, layers, shape);
    if ((layers & kCrash) && bar % PlanOf(section).crashEvery == 0) {
        score.notes.push_back(NoteAt(Voice::Crash, section, bar, 0, 0.8f, 0.0f));
    }
}

// A snare roll that doubles its speed as the build goes on, under a riser.
void AddBuildBar(Score& score, int section, int bar) {
    int first = bar;
    while (first > 0 && (LayersAt(section, first - 1) & kBuild))
        --first;
    int count = bar - first + 1;
    while (first + count < kSections[section].bars && (LayersAt(section, first + count) & kBuild)) {
        ++count;
    }
    static constexpr int kStride[4] = {4, 2, 1, 1};
    const int stride = kStride[std::min(3, bar - first + 4 - std::min(count, 4))];
    const float loudness = section == 0 ? 0.4f : 1.0f;  // the intro's build stays under the title
    for (int step = 0; step < 16; step += stride) {
        const double progress = ((bar - first) * 16.0 + step) / (count * 16.0);
        const float v = static_cast<float>((0.15 + 0.75 * progress) * loudness);
        score.notes.push_back(NoteAt(Voice::Snare, section, bar, step, v, 0.0f));
    }
    if (bar == first) {
        Note riser = NoteAt(Voice::Riser, section, bar, 0, 0.5f * loudness, 0.0f);
        riser.length = count * 16 * StepSeconds(section);
        score.notes.push_back(riser);
    }
}

}  // namespace content::music
