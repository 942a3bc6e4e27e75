// Sine and cosine from basic arithmetic only. The C library's versions may
// pick different code paths on different processors and differ in the last
// bit; the generated files must be the same bytes on every machine, so the
// meshes and scenes use these instead.
#pragma once

namespace content {

double SinD(double x);
double CosD(double x);

inline float Sin(float x) {
    return static_cast<float>(SinD(x));
}
inline float Cos(float x) {
    return static_cast<float>(CosD(x));
}

}  // namespace content
