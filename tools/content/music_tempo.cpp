// The tempo map: every section fills its part with a whole number of bars.
#include "tools/content/music_score.h"

namespace content::music {

double StepSeconds(int section) {
    const Section& s = kSections[section];
    return (s.end - s.start) / (s.bars * kStepsPerBar);
}

double StepTime(int section, int bar, double step) {
    return kSections[section].start + (bar * kStepsPerBar + step) * StepSeconds(section);
}

}  // namespace content::music
