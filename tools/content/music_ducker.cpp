// Side-chain ducking from the score's kick times.
#include <algorithm>

#include "tools/content/music_synth.h"

namespace content::music {

Ducker::Ducker(const std::vector<double>& kicks, double start)
    : kicks_(kicks),
      next_(
          static_cast<size_t>(std::lower_bound(kicks.begin(), kicks.end(), start) - kicks.begin())),
      time_(start),
      release_(DecayFactor(0.09)) {}

// The dip follows its target through a 1.5 ms smoother: a sudden gain step on
// a held chord would click.
float Ducker::Next() {
    if (next_ < kicks_.size() && time_ >= kicks_[next_]) {
        target_ = 1.0f;
        ++next_;
    }
    time_ += 1.0 / kSampleRate;
    dip_ += 0.015f * (target_ - dip_);
    target_ *= release_;
    return 1.0f - 0.45f * dip_;
}

}  // namespace content::music
