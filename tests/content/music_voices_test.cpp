// The synthesiser's voices and master stage, rendered alone into short mixes:
// cymbals that keep their energy under 10 kHz, a crash that is short and dark,
// a presence lift of about 3 dB, a limiter that holds the true peak without
// distorting what it holds, and long grooves that do not loop unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/content/music_spectrum.h"
#include "tools/content/music_arrangement.h"
#include "tools/content/music_score.h"
#include "tools/content/music_synth.h"

namespace {

namespace music = content::music;
using lockstep_test::ThirdOctave;
using lockstep_test::TruePeak;
using lockstep_test::WelchSpectrum;

constexpr double kRate = music::kSampleRate;

music::Note Hit(music::Voice voice) {
    music::Note n{};
    n.voice = voice;
    n.start = 0.0;
    n.length = 0.1;
    n.velocity = 1.0f;
    return n;
}

std::vector<float> RenderAlone(music::Voice voice, double seconds) {
    music::Mix mix(static_cast<size_t>(seconds * kRate));
    music::RenderNote(Hit(voice), mix);
    return mix.left;
}

std::vector<double> PowerOf(const std::vector<float>& x) {
    WelchSpectrum s;
    s.Add(x.data(), x.size());
    return s.Power();
}

// The share of the power at or above `hz`.
double ShareAbove(const std::vector<double>& power, double hz) {
    double all = 0, above = 0;
    for (size_t k = 0; k < power.size(); ++k) {
        all += power[k];
        if (k * kRate / lockstep_test::kSpectrumSize >= hz)
            above += power[k];
    }
    return above / all;
}

struct Cymbal {
    const char* name;
    music::Voice voice;
    double seconds;
};

class CymbalVoice : public testing::TestWithParam<Cymbal> {};

// Noise differenced into brightness rises towards Nyquist and hisses: most of
// its power lies over 10 kHz. Band-limited, the sizzle sits under it.
TEST_P(CymbalVoice, KeepsItsPowerUnder10kHz) {
    const std::vector<double> power = PowerOf(RenderAlone(GetParam().voice, GetParam().seconds));
    EXPECT_LT(ShareAbove(power, 10000), 0.3) << GetParam().name;
    EXPECT_LT(ShareAbove(power, 14000), 0.02) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Kit, CymbalVoice,
                         testing::Values(Cymbal{"closed hat", music::Voice::ClosedHat, 0.2},
                                         Cymbal{"open hat", music::Voice::OpenHat, 0.5},
                                         Cymbal{"crash", music::Voice::Crash, 2.5},
                                         Cymbal{"snare", music::Voice::Snare, 0.4}));

double Energy(const std::vector<float>& x, double from, double to) {
    double e = 0;
    for (size_t i = static_cast<size_t>(from * kRate); i < std::min(x.size(), size_t(to * kRate));
         ++i)
        e += double(x[i]) * x[i];
    return e;
}

// A crash on every second bar must not wash over the next one: by 1.2 s its
// tail is 30 dB under its first 0.2 s, and its power centres under 8 kHz.
TEST(CrashVoice, IsShortAndDark) {
    const std::vector<float> crash = RenderAlone(music::Voice::Crash, 2.5);
    EXPECT_LT(Energy(crash, 1.2, 2.5), 1e-3 * Energy(crash, 0.0, 0.2));
    const std::vector<double> power = PowerOf(crash);
    double sum = 0, moment = 0;
    for (size_t k = 0; k < power.size(); ++k) {
        sum += power[k];
        moment += power[k] * k * kRate / lockstep_test::kSpectrumSize;
    }
    EXPECT_LT(moment / sum, 8000.0) << "spectral centroid";
}

// The level a quiet sine keeps through the master, in dB.
double MasterGainDb(double hz) {
    music::Mix mix(static_cast<size_t>(kRate));
    for (size_t i = 0; i < mix.frames; ++i) {
        mix.left[i] = mix.right[i] =
            0.01f * static_cast<float>(std::sin(2 * music::kPi * hz * i / kRate));
    }
    const std::vector<float> in = mix.left;
    music::ApplyMaster(mix);
    return 10 * std::log10(Energy(mix.left, 0.5, 1.0) / Energy(in, 0.5, 1.0));
}

// Hats and cymbals are already bright; the master only lifts the presence band
// a little over the low mids (+3 dB at 8 kHz against 500 Hz).
TEST(MusicMaster, LiftsPresenceByAboutThreeDb) {
    const double lift = MasterGainDb(8000) - MasterGainDb(500);
    EXPECT_GT(lift, 2.0);
    EXPECT_LT(lift, 4.0);
}

// Driven 10 dB over full scale, a 1 kHz tone and a tone at a quarter of the
// rate whose samples miss its crests by 3 dB (a limiter that watched only the
// samples would let those crests through). The master holds the true peak
// under -1 dBTP yet close to it, and limits with a smooth gain, not by clipping
// the waveform: the third harmonic stays 40 dB under the tone.
TEST(MusicMaster, HoldsTheTruePeakWithoutClipping) {
    music::Mix mix(static_cast<size_t>(kRate));
    for (size_t i = 0; i < mix.frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        mix.left[i] = static_cast<float>(3.0 * std::sin(2 * music::kPi * 1000 * t));
        mix.right[i] = static_cast<float>(3.0 * std::sin(2 * music::kPi * 11025 * t + 0.785398));
    }
    music::ApplyMaster(mix);
    const std::vector<float> left(mix.left.begin() + 22050, mix.left.end());
    const std::vector<float> right(mix.right.begin() + 22050, mix.right.end());
    const double peak = std::max(TruePeak(left), TruePeak(right));
    EXPECT_LE(20 * std::log10(peak), -1.0);
    EXPECT_GE(20 * std::log10(peak), -4.0);
    const std::vector<double> power = PowerOf(left);
    EXPECT_LT(10 * std::log10(ThirdOctave(power, kRate, 3162) / ThirdOctave(power, kRate, 1000)),
              -40.0);
}

struct Groove {
    const char* part;
    int section;
};

class GrooveVariation : public testing::TestWithParam<Groove> {};

// The two long grooves (54 and 42 s) never play one loop for more than eight
// bars: within every eight bars an instrument comes in or drops out, or the
// bass line or the hats change pattern.
TEST_P(GrooveVariation, ChangesItsLayersAtLeastEveryEightBars) {
    const int section = GetParam().section;
    int last = 0;
    for (int bar = 1; bar < music::kSections[section].bars; ++bar) {
        if (music::LayersAt(section, bar) != music::LayersAt(section, bar - 1))
            last = bar;
        EXPECT_LT(bar - last, 8) << GetParam().part << ": unchanged from bar " << last << " to bar "
                                 << bar;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, GrooveVariation,
                         testing::Values(Groove{"psycho", 2}, Groove{"tunnel", 5}));

}  // namespace
