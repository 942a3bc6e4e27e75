#include "tools/content/mesh_trig.h"

#include <cmath>

namespace content {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// Taylor series on |y| <= pi/4, Horner form: error far below float precision.
double SinSeries(double y) {
    const double y2 = y * y;
    const double t3 = y * y2, t5 = t3 * y2, t7 = t5 * y2, t9 = t7 * y2, t11 = t9 * y2,
                 t13 = t11 * y2;
    return y - t3 / 6.0 + t5 / 120.0 - t7 / 5040.0 + t9 / 362880.0 - t11 / 39916800.0 +
           t13 / 6227020800.0;
}

double CosSeries(double y) {
    const double y2 = y * y, t4 = y2 * y2, t6 = t4 * y2, t8 = t6 * y2, t10 = t8 * y2,
                 t12 = t10 * y2, t14 = t12 * y2;
    return 1.0 - y2 / 2.0 + t4 / 24.0 - t6 / 720.0 + t8 / 40320.0 - t10 / 3628800.0 +
           t12 / 479001600.0 - t14 / 87178291200.0;
}

// x = quadrant * pi/2 + y with |y| <= pi/4 (fmod and floor are exact).
int Reduce(double x, double& y) {
    const double r = std::fmod(x, kTwoPi);
    const double quadrant = std::floor(r / kHalfPi + 0.5);
    y = r - quadrant * kHalfPi;
    return static_cast<int>(quadrant) & 3;
}

}  // namespace

double SinD(double x) {
    double y;
    switch (Reduce(x, y)) {
        case 0:
            return SinSeries(y);
        case 1:
            return CosSeries(y);
        case 2:
            return -SinSeries(y);
        default:
            return -CosSeries(y);
    }
}

double CosD(double x) {
    double y;
    switch (Reduce(x, y)) {
        case 0:
            return CosSeries(y);
        case 1:
            return -SinSeries(y);
        case 2:
            return -CosSeries(y);
        default:
            return SinSeries(y);
    }
}

}  // namespace content
