// The tentacles part's schedule as functions of the part time t (seconds from
// the part's start, 0 at 210 s of the show) or of the seconds d since a sync
// event: the bundle's rise and pumping, the trail quad's stretch and alpha, the
// sparks, the iris disc and the captions. UpdatePart reads its values from here;
// tests read them too.
#pragma once

#include <cstdint>

namespace tentacles {

// Height of the bundle's root: 80 below its place at t = 0, rising 20 a second
// until t = 4.
float BundleRise(float t);
// Bundle scale d seconds after a pump event: 1 to 2 and back in 0.5 s.
float PumpScale(float d);
// The trail quad's two edges along one axis (0 and size by default) d seconds
// after a stretch event: pushed out by 400 pixels each at d = 0.25, back at 0.5.
struct Edges {
    float low;
    float high;
};
Edges StretchedEdges(float d, float size);
// Alpha of the screen trail quad: rising over the first 4 s, then 0xC0.
uint32_t TrailAlpha(float t);
// Alpha of the sparks d seconds after a spark event, while d < 1.
uint32_t SparkAlpha(float d);
// Radius of the iris disc from t = 31.
float IrisRadius(float t);
// The captions: whether shown at t, their growth in pixels and their alpha.
struct Caption {
    bool on;
    float grow;
    int32_t alpha;
};
Caption FirstCaption(float t);
Caption SecondCaption(float t);

}  // namespace tentacles
