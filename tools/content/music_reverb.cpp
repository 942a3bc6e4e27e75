// A small Schroeder-Moorer reverb (the Freeverb layout): per side four damped
// comb filters in parallel, then two all-passes; the right side's delays are a
// little longer so the tail is wide.
#include <vector>

#include "tools/content/music_synth.h"

namespace content::music {
namespace {

class Comb {
  public:
    explicit Comb(size_t length) : buffer_(length, 0.0f) {}
    float Process(float in) {
        const float out = buffer_[at_];
        store_ = out * (1.0f - kDamp) + store_ * kDamp;
        buffer_[at_] = in + store_ * kFeedback;
        if (++at_ == buffer_.size())
            at_ = 0;
        return out;
    }

  private:
    static constexpr float kFeedback = 0.83f;
    static constexpr float kDamp = 0.3f;
    std::vector<float> buffer_;
    size_t at_ = 0;
    float store_ = 0.0f;
};

class AllPass {
  public:
    explicit AllPass(size_t length) : buffer_(length, 0.0f) {}
    float Process(float in) {
        const float delayed = buffer_[at_];
        buffer_[at_] = in + delayed * 0.5f;
        if (++at_ == buffer_.size())
            at_ = 0;
        return delayed - in;
    }

  private:
    std::vector<float> buffer_;
    size_t at_ = 0;
};

struct ReverbSide {
    explicit ReverbSide(size_t spread)
        : combs{Comb(1116 + spread), Comb(1188 + spread), Comb(1277 + spread), Comb(1356 + spread)},
          passes{AllPass(556 + spread), AllPass(441 + spread)} {}
    float Process(float in) {
        float sum = 0.0f;
        for (Comb& c : combs)
            sum += c.Process(in);
        for (AllPass& a : passes)
            sum = a.Process(sum);
        return sum;
    }
    Comb combs[4];
    AllPass passes[2];
};

}  // namespace

void ApplyReverb(Mix& mix) {
    constexpr float kWet = 0.06f;
    ReverbSide left(0), right(23);
    for (size_t i = 0; i < mix.frames; ++i) {
        const float in = mix.send[i];
        mix.left[i] += kWet * left.Process(in);
        mix.right[i] += kWet * right.Process(in);
    }
}

}  // namespace content::music
