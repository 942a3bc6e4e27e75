// What each stretch of a long run is expected to cost, for its time left
// (time_left.h), from figures measured on the machine the program is made on:
// a drawn frame (the bench) per part of the show, a frame as a recording costs
// it per 10 s of show. The estimate corrects them for the machine it runs on
// as the run goes.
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
