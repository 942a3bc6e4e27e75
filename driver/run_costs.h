// What each stretch of a long run is expected to cost, for its time left
// (time_left.h): a span per part of the show (a frame belongs to the newest part
// running in it, as in the bench), from the part's cost of a frame measured on
// the machine the program is made on, drawn (the bench) or recorded (a
// whole-show recording). The estimate corrects the figures for the machine it
// runs on as soon as it has run a little.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/time_left.h"

// Frames drawn at framesPerSecond over show times [fromMs, toMs); recorded:
// each also read back and encoded.
std::vector<CostSpan> DrawnRunCosts(uint32_t fromMs, uint32_t toMs, double framesPerSecond,
                                    bool recorded);

// The way to a later start targetMs at the show's usual step: updates only up
// to renderFromMs, then drawn frames.
std::vector<CostSpan> CatchUpCosts(uint32_t targetMs, uint32_t renderFromMs);
