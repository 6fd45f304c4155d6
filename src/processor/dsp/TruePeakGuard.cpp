#include "processor/dsp/TruePeakGuard.h"

#include "processor/dsp/CeilingLimit.h"
#include "processor/dsp/Simd.h"
#include "processor/dsp/StereoLink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace xelo
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The peaks are read from the signal lifted a little towards half the rate, by 1 + 4a sin^2(pi f):
// nothing at low frequencies, 0.03 dB at a quarter of the rate, 0.07 dB at half. Saturation and
// noise leave energy right up to half the rate, where even a long interpolator reads low.
constexpr float emphasis = 0.002f;

using simd::Float4;

// The taps c[k] of a half-sample interpolator y = sum c[k] (x[-k] + x[1 + k]), fitted by least
// squares to a flat response from 0 up to `edge` (in fractions of the rate), a hundred times more
// strictly below `strictTo`; above the edge the response falls to zero at half the rate, as every
// half-sample interpolator's does.
std::vector<double> designHalfSample (int taps, double strictTo, double edge)
{
    constexpr int points = 2000;
    std::vector<double> normal ((size_t) (taps * taps)), right ((size_t) taps), basis ((size_t) taps);
    for (int g = 0; g <= points; ++g)
    {
        const double f = edge * g / points;
        const double weight = f <= strictTo ? 100.0 : 1.0;
        for (int k = 0; k < taps; ++k)
            basis[(size_t) k] = 2.0 * std::cos (2.0 * pi * f * (k + 0.5));
        for (int i = 0; i < taps; ++i)
        {
            right[(size_t) i] += weight * basis[(size_t) i];
            for (int k = 0; k < taps; ++k)
                normal[(size_t) (i * taps + k)] += weight * basis[(size_t) i] * basis[(size_t) k];
        }
    }

    // Gaussian elimination with partial pivoting.
    auto at = [&] (int row, int column) -> double& { return normal[(size_t) (row * taps + column)]; };
    for (int col = 0; col < taps; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < taps; ++row)
            if (std::abs (at (row, col)) > std::abs (at (pivot, col)))
                pivot = row;
        for (int k = 0; k < taps; ++k)
            std::swap (at (col, k), at (pivot, k));
        std::swap (right[(size_t) col], right[(size_t) pivot]);
        for (int row = col + 1; row < taps; ++row)
        {
            const double factor = at (row, col) / at (col, col);
            for (int k = col; k < taps; ++k)
                at (row, k) -= factor * at (col, k);
            right[(size_t) row] -= factor * right[(size_t) col];
        }
    }
    std::vector<double> c ((size_t) taps);
    for (int row = taps - 1; row >= 0; --row)
    {
        double sum = right[(size_t) row];
        for (int k = row + 1; k < taps; ++k)
            sum -= at (row, k) * c[(size_t) k];
        c[(size_t) row] = sum / at (row, row);
    }
    return c;
}

// The window of a BS.1770-4 meter's interpolator: a Hann-windowed sinc reaching `reach` samples
// either side.
double meterKernel (double d, int reach)
{
    return std::sin (pi * d) / (pi * d) * (0.5 + 0.5 * std::cos (pi * d / reach));
}

// Sums c[k] (in[j + 1 + k] + in[j - k]) for j from `first` to `last` in both channels, two vectors
// of each at a time so that four sums run side by side; writes up to 2 x lanes - 1 points past
// `last`.
template <typename Lanes>
void pairSums (const float* const in[2], float* const out[2], const float* c, int taps, int first, int last) noexcept
{
    constexpr int width = simd::lanesOf<Lanes>;
    const float* inL = in[0];
    const float* inR = in[1];
    for (int j = first; j <= last; j += 2 * width)
    {
        Lanes l0 {}, l1 {}, r0 {}, r1 {};
        const auto pair = [] (const float* a, const float* b) { return simd::load<Lanes> (a) + simd::load<Lanes> (b); };
        for (int k = 0; k < taps; ++k)
        {
            l0 += c[k] * pair (inL + j + 1 + k, inL + j - k);
            l1 += c[k] * pair (inL + j + 1 + width + k, inL + j + width - k);
            r0 += c[k] * pair (inR + j + 1 + k, inR + j - k);
            r1 += c[k] * pair (inR + j + 1 + width + k, inR + j + width - k);
        }
        simd::store (out[0] + j, l0);
        simd::store (out[0] + j + width, l1);
        simd::store (out[1] + j, r0);
        simd::store (out[1] + j + width, r1);
    }
}

// A BS.1770-4 meter's reading of interval j in both channels: each pair x[j + 1 + k], x[j - k]
// adds into the half-sample point by its sum and into the quarter points by its sum and its
// difference; the larger quarter is (|S| + |D|) / 2.
template <typename Lanes>
void meterReading (const float* const in[2], float* const out[2], const float* half, const float* sum,
                   const float* difference, int taps, int first, int last) noexcept
{
    constexpr int width = simd::lanesOf<Lanes>;
    for (int j = first; j <= last; j += width)
    {
        Lanes h[2] {}, s[2] {}, d[2] {};
        for (int k = 0; k < taps; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                const Lanes a = simd::load<Lanes> (in[ch] + j + 1 + k);
                const Lanes b = simd::load<Lanes> (in[ch] + j - k);
                h[ch] += half[k] * (a + b);
                s[ch] += sum[k] * (a + b);
                d[ch] += difference[k] * (a - b);
            }
        for (int ch = 0; ch < 2; ++ch)
        {
            const Lanes zero {};
            const Lanes quarter = 0.5f * ((s[ch] < zero ? -s[ch] : s[ch]) + (d[ch] < zero ? -d[ch] : d[ch]));
            const Lanes halfPoint = h[ch] < zero ? -h[ch] : h[ch];
            simd::store (out[ch] + j, simd::max (quarter, halfPoint));
        }
    }
}

// The peak of each interval j of one channel: the 4x grid e[j], j + 1/4, j + 1/2 (mid[j]), j + 3/4,
// the quarters interpolated from the 2x stream e[j - 2], mid[j - 2], ..., mid[j + 2], e[j + 3];
// at its largest point the top of the parabola through it and its two neighbours, where that top
// lies within half a grid step; and never less than the meter's reading.
template <typename Lanes>
void gridPeaks (const float* e, const float* mid, float* quarter, float* threeQuarter, const float* meter,
                float* peaks, const float* c, int first, int last) noexcept
{
    constexpr int width = simd::lanesOf<Lanes>;
    const Lanes zero {}, one = simd::broadcast<Lanes> (1.0f);
    const auto lanes = [] (const float* p) { return simd::load<Lanes> (p); };
    for (int j = first - width; j <= last; j += width)
    {
        const Lanes xa = lanes (e + j - 2), x0 = lanes (e + j - 1), x1 = lanes (e + j), x2 = lanes (e + j + 1),
                    x3 = lanes (e + j + 2), x4 = lanes (e + j + 3);
        const Lanes m0 = lanes (mid + j - 2), m1 = lanes (mid + j - 1), m2 = lanes (mid + j), m3 = lanes (mid + j + 1),
                    m4 = lanes (mid + j + 2);
        const Lanes q = c[0] * (x1 + m2) + c[1] * (m1 + x2) + c[2] * (x0 + m3) + c[3] * (m0 + x3) + c[4] * (xa + m4);
        const Lanes t = c[0] * (m2 + x2) + c[1] * (x1 + m3) + c[2] * (m1 + x3) + c[3] * (x0 + m4) + c[4] * (m0 + x4);
        simd::store (quarter + j, q);
        simd::store (threeQuarter + j, t);
    }

    for (int j = first; j <= last; j += width)
    {
        const Lanes g0 = lanes (e + j), g1 = lanes (quarter + j), g2 = lanes (mid + j), g3 = lanes (threeQuarter + j);
        const Lanes previous = lanes (threeQuarter + j - 1), next = lanes (e + j + 1);
        const Lanes a0 = g0 < zero ? -g0 : g0, a1 = g1 < zero ? -g1 : g1, a2 = g2 < zero ? -g2 : g2,
                    a3 = g3 < zero ? -g3 : g3;
        const Lanes top = simd::max (simd::max (a3, a2), simd::max (a1, a0));

        const auto is0 = a0 == top, is1 = a1 == top, is2 = a2 == top;
        const Lanes before = is0 ? previous : is1 ? g0 : is2 ? g1 : g2;
        const Lanes at = is0 ? g0 : is1 ? g1 : is2 ? g2 : g3;
        const Lanes after = is0 ? g1 : is1 ? g2 : is2 ? g3 : next;
        const Lanes curvature = at + at - before - after;
        const Lanes slope = after - before;
        const auto centred = (slope < zero ? -slope : slope) <= (curvature < zero ? -curvature : curvature);
        const Lanes vertex = at + slope * slope / (8.0f * (centred ? curvature : one));
        const Lanes lifted = vertex < zero ? -vertex : vertex;
        const Lanes peak = (centred & (lifted > top)) ? lifted : top;
        simd::store (peaks + j, simd::max (lanes (meter + j), peak));
    }
}

// Sums (or maxima) of 16 neighbours, in four steps of pairs: out[t] over in[t .. t + 16) for t
// from 0 to count - 1. `scratch` holds count + 16 values; both are written up to three past.
template <bool maximum>
void sixteenWide (const float* in, float* out, float* scratch, int count) noexcept
{
    const auto combine = [] (const float* a, const float* b)
    {
        const Float4 x = simd::load<Float4> (a), y = simd::load<Float4> (b);
        return maximum ? simd::max (x, y) : x + y;
    };
    for (int t = 0; t < count + 14; t += 4)
        simd::store (scratch + t, combine (in + t, in + t + 1));
    for (int t = 0; t < count + 12; t += 4)
        simd::store (out + t, combine (scratch + t, scratch + t + 2));
    for (int t = 0; t < count + 8; t += 4)
        simd::store (scratch + t, combine (out + t, out + t + 4));
    for (int t = 0; t < count; t += 4)
        simd::store (out + t, combine (scratch + t, scratch + t + 8));
}
}

TruePeakGuard::TruePeakGuard()
{
    const auto half = designHalfSample (halfTaps, 0.45, 0.492);
    for (int k = 0; k < halfTaps; ++k)
        halfSample[k] = (float) half[(size_t) k];

    // The second stage only sees a signal already at twice the rate, flat up to a quarter of it.
    const auto quarter = designHalfSample (quarterTaps, 0.245, 0.245);
    for (int k = 0; k < quarterTaps; ++k)
        quarterSample[k] = (float) quarter[(size_t) k];

    prepare (44100.0);
}

void TruePeakGuard::prepare (double sampleRate)
{
    // A BS.1770-4 meter reads four times the rate below 96 kHz (a kernel reaching 6 samples
    // either side) and twice the rate from there (12 samples); each phase passes a constant.
    const bool meterQuarters = sampleRate < 96000.0;
    meterTaps = meterQuarters ? 6 : 12;
    std::fill (std::begin (meterHalf), std::end (meterHalf), 0.0f);
    std::fill (std::begin (meterSum), std::end (meterSum), 0.0f);
    std::fill (std::begin (meterDifference), std::end (meterDifference), 0.0f);

    double half[maxMeterTaps] {}, halfSum = 0.0;
    for (int k = 0; k < meterTaps; ++k)
    {
        half[k] = meterKernel (k + 0.5, meterTaps);
        halfSum += 2.0 * half[k];
    }
    for (int k = 0; k < meterTaps; ++k)
        meterHalf[k] = (float) (half[k] / halfSum);

    if (meterQuarters)
    {
        // The quarter point weighs x[j + i] by a[i], i from -5 to 6, and the three-quarter point
        // weighs x[j + 1 - i] by the same a[i]; their sum and difference pair x[j + 1 + k] with x[j - k].
        double a[2 * maxMeterTaps] {}, quarterSum = 0.0;
        for (int i = 0; i < 2 * meterTaps; ++i)
        {
            a[i] = meterKernel (i - meterTaps + 1 - 0.25, meterTaps);
            quarterSum += a[i];
        }
        for (int k = 0; k < meterTaps; ++k)
        {
            const double later = a[meterTaps + k] / quarterSum, earlier = a[meterTaps - 1 - k] / quarterSum;
            meterSum[k] = (float) (later + earlier);
            meterDifference[k] = (float) (later - earlier);
        }
    }
    reset();
}

void TruePeakGuard::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (std::begin (input[ch]), std::end (input[ch]), 0.0f);
        std::fill (std::begin (peaks[ch]), std::end (peaks[ch]), 0.0f);
        std::fill (std::begin (gains[ch]), std::end (gains[ch]), 1.0f);
        held[ch] = 1.0;
    }
    peaksValid = false;
    samplesAtUnity = bufferSize;
}

void TruePeakGuard::process (float* left, float* right, int n, bool holdTruePeak, bool limit, float ceiling,
                             float releaseCoeff, float link) noexcept
{
    lowestApplied = 1.0f;
    for (int start = 0; start < n; start += chunk)
        processChunk (left + start, right + start, std::min (chunk, n - start), holdTruePeak, limit, ceiling,
                      releaseCoeff, link);
}

void TruePeakGuard::findPeaks (int first, int last, bool restart) noexcept
{
    const float* const e[2] { emphasised[0], emphasised[1] };
    float* const mid[2] { midpoints[0], midpoints[1] };
    const float* const in[2] { input[0], input[1] };
    float* const meter[2] { meterPoints[0], meterPoints[1] };
    auto kernel = [&] (auto width)
    {
        using Lanes = typename decltype (width)::Lanes;
        // Half-sample points from three before the first interval to two past the last; those up
        // to first + 1 are still there from the chunk before unless the history restarts.
        pairSums<Lanes> (e, mid, halfSample, halfTaps, restart ? first - 3 : first + 2, last + 2);
        meterReading<Lanes> (in, meter, meterHalf, meterSum, meterDifference, meterTaps, first, last);
        for (int ch = 0; ch < 2; ++ch)
            gridPeaks<Lanes> (e[ch], mid[ch], quarters[0], quarters[1], meter[ch], peaks[ch], quarterSample, first,
                              last);
    };
    simd::runNativeWidth (kernel);
}

void TruePeakGuard::processChunk (float* left, float* right, int n, bool active, bool limit, float ceiling,
                                  double releaseCoeff, float link) noexcept
{
    float* const outputs[2] { left, right };
    for (int ch = 0; ch < 2; ++ch)
        std::memcpy (input[ch] + history, outputs[ch], sizeof (float) * (size_t) n);

    // Positions of this chunk: its peaks, its released gains and its outputs.
    constexpr int reach = halfTaps + 3;
    const int newestPeak = history + n - 1 - reach;
    const int firstGain = history - reach - spread;
    const int firstOutput = history - latency;

    if (active)
    {
        // The lifted signal at every position whose next sample is known; a restart fills it all.
        const int firstLifted = peaksValid ? history - 1 : 1;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = input[ch];
            float* e = emphasised[ch];
            for (int p = firstLifted; p < history + n - 1; ++p)
                e[p] = (1.0f + 2.0f * emphasis) * x[p] - emphasis * (x[p - 1] + x[p + 1]);
        }
        const int firstPeak = peaksValid ? newestPeak - n + 1 : firstGain - window - spread;
        findPeaks (firstPeak, newestPeak, ! peaksValid);
    }
    peaksValid = active;

    if (active || samplesAtUnity < bufferSize)
    {
        releaseTowards (firstGain, firstGain + n - 1, active ? ceiling : -1.0f, releaseCoeff, link);
    }
    else
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (gains[ch] + firstGain, gains[ch] + firstGain + n, 1.0f);
    }

    // Each output takes the mean of the `window` gains from its own on, so the gain ramps down
    // over the window ahead of a peak.
    const bool unity = samplesAtUnity >= n + window - 1;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = input[ch] + firstOutput;
        float* out = outputs[ch];
        if (unity)
        {
            std::memcpy (out, x, sizeof (float) * (size_t) n);
            continue;
        }
        static_assert (window == 16, "the sums come in sixteens");
        float* sums = scratch[0];
        sixteenWide<false> (gains[ch] + firstOutput, sums, scratch[1], n);
        float lowest = lowestApplied;
        for (int i = 0; i < n; ++i)
        {
            const float gain = sums[i] * (1.0f / window);
            out[i] = x[i] * gain;
            lowest = std::min (lowest, gain);
        }
        lowestApplied = lowest;
    }

    if (limit)
        for (auto* out : outputs)
            limitToCeiling (out, n, ceiling);

    const size_t kept = sizeof (float) * (size_t) history;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::memmove (input[ch], input[ch] + n, kept);
        std::memmove (emphasised[ch], emphasised[ch] + n, kept);
        std::memmove (midpoints[ch], midpoints[ch] + n, kept);
        std::memmove (peaks[ch], peaks[ch] + n, kept);
        std::memmove (gains[ch], gains[ch] + n, kept);
    }
}

void TruePeakGuard::releaseTowards (int first, int last, float ceiling, double releaseCoeff, float link) noexcept
{
    const int count = last - first + 1;
    const bool holding = ceiling > 0.0f;
    const bool linked = link >= 0.999f;
    const int channels = linked ? 1 : 2;

    // The largest peak each gain must answer for: its own interval and `spread` more on either
    // side, over the last `window` samples (the window minimum of the targets).
    static_assert (window == 16 && spread == 1, "sixteen, then three more");
    const int oldest = first - window - spread;
    float targets[2][chunk + 4];
    for (int ch = 0; ch < channels; ++ch)
    {
        if (! holding)
        {
            std::fill (targets[ch], targets[ch] + count, 1.0f);
            continue;
        }
        const float* p = peaks[ch] + oldest;
        if (linked)
        {
            for (int t = 0; t < count + window + 2 * spread + 4; t += 4)
                simd::store (scratch[0] + t, simd::max (simd::load<Float4> (peaks[0] + oldest + t),
                                                        simd::load<Float4> (peaks[1] + oldest + t)));
            p = scratch[0];
        }
        sixteenWide<true> (p, scratch[1], scratch[2], count);
        const Float4 c = simd::broadcast<Float4> (ceiling), one = simd::broadcast<Float4> (1.0f);
        for (int t = 0; t < count; t += 4)
        {
            const auto at = [&] (const float* x) { return simd::load<Float4> (x + t); };
            const Float4 m = simd::max (at (scratch[1]), simd::max (simd::max (at (p + 16), at (p + 17)), at (p + 18)));
            simd::store (targets[ch] + t, m > c ? c / m : one);
        }
    }

    if (holding && ! linked && link > 0.001f)
        linkTargets (targets[0], targets[1], count, link);

    // The release, in double like the limiter's own, so that it reaches unity.
    float lowest = 1.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        double s = held[ch];
        float* g = gains[ch] + first;
        for (int t = 0; t < count; ++t)
        {
            // An attack takes the target, a release only moves towards it: the smaller of the two.
            const double target = targets[ch][t];
            s = std::min (target, target + releaseCoeff * (s - target));
            g[t] = (float) s;
        }
        held[ch] = s;
        for (int t = 0; t < count; ++t)
            lowest = std::min (lowest, g[t]);
    }
    const bool atUnity = lowest == 1.0f;
    if (linked)
    {
        held[1] = held[0];
        std::memcpy (gains[1] + first, gains[0] + first, sizeof (float) * (size_t) count);
    }

    samplesAtUnity = atUnity ? std::min (samplesAtUnity + count, bufferSize) : 0;
    if (samplesAtUnity >= bufferSize)
        held[0] = held[1] = 1.0;
}
}
