// The time a long run still needs, from what each stretch of the show costs.
//
// The parts of the show do not cost the same: a running average over the cheap
// opening promises far too little for the expensive end, and a catch-up that
// only updates most of the way and renders the last stretch would promise next
// to nothing. So the run is cut into spans of show time, each with a prior cost
// (wall seconds per second of show, measured on a machine like this one), and
// the estimate learns two things as the run goes: how much faster or slower
// this machine is than the priors (one factor over all that has been run), and
// what each span it has entered really costs. Both start at the priors and move
// to the measurement as the measured wall time grows, so the first estimate is
// the priors' and no one slow frame swings it.
#pragma once

#include <cstdint>
#include <vector>

struct CostSpan {
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    // Wall seconds per second of show time in this span.
    double secondsPerShowSecond = 0.0;
};

class TimeLeft {
  public:
    // The run covers the spans in ascending order, end to end, from the first
    // one's start.
    void Start(std::vector<CostSpan> spans);
    // The run has reached show time reachedMs after wallSeconds in all.
    void Observe(uint32_t reachedMs, double wallSeconds);
    // Wall seconds still to go.
    double SecondsLeft() const;

  private:
    struct Span {
        CostSpan prior;
        double showSeconds = 0.0;  // run so far
        double wallSeconds = 0.0;  // what they took
    };
    double MachineFactor() const;
    double Rate(const Span& span, double factor) const;

    std::vector<Span> spans_;
    uint32_t reachedMs_ = 0;
    double wallSeconds_ = 0.0;
};
