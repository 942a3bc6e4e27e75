// The synthesiser: renders the score's notes into a stereo mix with a mono
// reverb send, applies the reverb and the master stage.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/content/music_dsp.h"
#include "tools/content/music_score.h"

namespace content::music {

struct Mix {
    explicit Mix(size_t frameCount)
        : left(frameCount, 0.0f),
          right(frameCount, 0.0f),
          send(frameCount, 0.0f),
          frames(frameCount) {}
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> send;  // mono input of the reverb
    size_t frames;
    std::vector<double> kickTimes;  // seconds, ascending: the pads duck under them
};

// The side-chain "pump": a gain that dips when a kick strikes and recovers in
// about a tenth of a second, so held chords breathe with the beat.
class Ducker {
  public:
    Ducker(const std::vector<double>& kicks, double start);
    float Next();  // the gain of the next frame

  private:
    const std::vector<double>& kicks_;
    size_t next_;
    double time_;
    float release_;
    float target_ = 0.0f;
    float dip_ = 0.0f;
};

// Where one note writes: its first frame, its pan gains and its reverb share.
// Frames past the end of the mix are dropped.
class NoteOutput {
  public:
    NoteOutput(Mix& mix, const Note& note, float level, float sendLevel)
        : mix_(mix),
          first_(static_cast<size_t>(note.start * kSampleRate + 0.5)),
          gains_(Pan(note.pan)),
          level_(level),
          send_(sendLevel) {}
    // Frames the note may still write (its wanted length cut at the mix end).
    size_t Room(double seconds) const {
        const size_t wanted = static_cast<size_t>(seconds * kSampleRate);
        if (first_ >= mix_.frames)
            return 0;
        return wanted < mix_.frames - first_ ? wanted : mix_.frames - first_;
    }
    void Mono(size_t i, float v) { Stereo(i, v, v); }
    void Stereo(size_t i, float l, float r) {
        const size_t at = first_ + i;
        mix_.left[at] += l * gains_.left * level_;
        mix_.right[at] += r * gains_.right * level_;
        mix_.send[at] += (l + r) * send_ * level_;
    }

  private:
    Mix& mix_;
    size_t first_;
    PanGains gains_;
    float level_;
    float send_;
};

void RenderDrum(const Note& note, Mix& mix);
void RenderTonal(const Note& note, Mix& mix);
void RenderNote(const Note& note, Mix& mix);

// Adds a stereo reverb of the send buffer to the mix.
void ApplyReverb(Mix& mix);
// Tilts the balance, fades the ending and limits the true peak.
void ApplyMaster(Mix& mix);
// Scales both sides by one smooth gain so that the signal, oversampled four
// times, stays at or under the ceiling (a linear level).
void LimitTruePeak(std::vector<float>& left, std::vector<float>& right, float ceiling);

}  // namespace content::music
