/*
 * Resizes an image of 32-bit words bilinearly, one axis at a time. Taps worked out once per axis
 * say which two source positions each destination position blends and at what weight. A source row
 * is first stretched along x into floats, then two such rows are mixed along y and rounded back to
 * bytes. The SSE2 and plain branches follow the same steps, treating all four bytes of a word
 * alike.
 */
#include "platform/stretch.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// One source row interpolated along x: four floats a destination column, the
// channels in the words' byte order.
void InterpolateRow(const uint32_t* row, const std::vector<StretchTap>& columns, float* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto channels = [zero](uint32_t word) {
        __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
        // Interleaving with zeros twice widens each byte to a 32-bit lane, lowest byte first, the
        // order the shifts give in the other branch.
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    };
    for (const StretchTap& tap : columns) {
        const __m128 a = channels(row[tap.first]), b = channels(row[tap.second]);
        _mm_storeu_ps(out, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(tap.weight))));
        out += 4;
    }
#else
    for (const StretchTap& tap : columns) {
        const uint32_t a = row[tap.first], b = row[tap.second];
        for (int shift = 0; shift < 32; shift += 8) {
            const auto ca = static_cast<float>((a >> shift) & 0xFF);
            const auto cb = static_cast<float>((b >> shift) & 0xFF);
            *out++ = ca + (cb - ca) * tap.weight;
        }
    }
#endif
}

// Two interpolated rows mixed at weight fy into words.
void MixRows(const float* upper, const float* lower, float fy, int width, uint32_t* out) {
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(fy), low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f);
    const __m128d half = _mm_set1_pd(0.5);
    for (int x = 0; x < width; ++x, upper += 4, lower += 4) {
        const __m128 top = _mm_loadu_ps(upper), bottom = _mm_loadu_ps(lower);
        __m128 v = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), weight));
        v = _mm_min_ps(_mm_max_ps(v, low), high);
        // Rounded in double, where v + 0.5 is exact.
        const __m128i first = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(v), half));
        // The conversion to double takes only the low two floats, so channels 2 and 3 are moved
        // down first.
        const __m128i second =
            _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), half));
        const __m128i lanes = _mm_unpacklo_epi64(first, second);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes);
        out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    }
#else
    for (int x = 0; x < width; ++x, upper += 4, lower += 4) {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            const float v = std::clamp(upper[c] + (lower[c] - upper[c]) * fy, 0.0f, 255.0f);
            // The cast truncates, so adding 0.5 rounds to nearest; the clamp keeps 255.5 as the
            // largest sum, which still fits a byte.
            word |= static_cast<uint32_t>(static_cast<double>(v) + 0.5) << (8 * c);
        }
        out[x] = word;
    }
#endif
}

}  // namespace

// Maps destination pixel centres onto source ones. From 2 to 4, f is -0.25, 0.25, 0.75 and 1.25,
// clamped to 0 and 1 at the ends. from must be at least 1, or the clamp's bounds cross.
std::vector<StretchTap> StretchTaps(int from, int to) {
    std::vector<StretchTap> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        float f =
            (static_cast<float>(i) + 0.5f) * static_cast<float>(from) / static_cast<float>(to) -
            0.5f;
        f = std::clamp(f, 0.0f, static_cast<float>(from - 1));
        StretchTap& tap = taps[static_cast<size_t>(i)];
        tap.first = static_cast<int>(f);
        // On the last source pixel both taps coincide and the weight is 0, so nothing past the
        // edge is read.
        tap.second = std::min(tap.first + 1, from - 1);
        tap.weight = f - static_cast<float>(tap.first);
    }
    return taps;
}

void StretchBilinear(const StretchSource& source, uint32_t* dest, int width, int height,
                     size_t stride) {
    const std::vector<StretchTap> columns = StretchTaps(source.width, width);
    const std::vector<StretchTap> rows = StretchTaps(source.height, height);
    // The two interpolated source rows last used, kept while the
    // destination rows between them are mixed.
    std::vector<float> upper(4 * static_cast<size_t>(width)), lower(upper.size());
    int upperRow = -1, lowerRow = -1;
    // Both strides count 32-bit words, not bytes.
    auto rowWords = [&](int y) { return source.words + static_cast<size_t>(y) * source.stride; };
    for (int y = 0; y < height; ++y) {
        const StretchTap& tap = rows[static_cast<size_t>(y)];
        if (tap.first != upperRow) {
            if (tap.first == lowerRow) {
                // Moving down one source row turns the old lower row into the upper one without
                // interpolating it again. The other buffer now holds a stale row, hence the -1,
                // which matches no tap.
                upper.swap(lower);
                lowerRow = -1;
            } else {
                InterpolateRow(rowWords(tap.first), columns, upper.data());
            }
            upperRow = tap.first;
        }
        if (tap.second != lowerRow) {
            InterpolateRow(rowWords(tap.second), columns, lower.data());
            lowerRow = tap.second;
        }
        MixRows(upper.data(), lower.data(), tap.weight, width,
                dest + static_cast<size_t>(y) * stride);
    }
}

}  // namespace platform
