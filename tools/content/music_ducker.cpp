// Side-chain ducking from the score's kick times.
#include <algorithm>

#include "tools/content/music_synth.h"

namespace content::music {

Ducker::Ducker(const std::vector<double>& kicks, double start)
    : kicks_(kicks),
      next_(
          static_cast<size_t>(std::lower_bound(kicks.begin(), kicks.end(), start) - kicks.begin())),
      time_(start),
      recover_(1.0f - static_cast<float>(Exp(-1.0 / (0.09 * kSampleRate)))) {}

float Ducker::Next() {
    if (next_ < kicks_.size() && time_ >= kicks_[next_]) {
        gain_ = 0.55f;
        ++next_;
    }
    time_ += 1.0 / kSampleRate;
    gain_ += recover_ * (1.0f - gain_);
    return gain_;
}

}  // namespace content::music
