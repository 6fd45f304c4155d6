#include "processor/meters/TruePeakDetector.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace xelo
{
void TruePeakDetector::design (int phaseCount) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const int P = std::clamp (phaseCount, 1, maxPhases);
    const int length = taps * P;

    for (int p = 0; p < P; ++p)
    {
        for (int k = 0; k < taps; ++k)
        {
            const int n = p + P * k;
            const double x = (n - (length - 1) / 2.0) / P;
            const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (n + 0.5) / length);
            coefficients[p][k] = (float) (sinc * window);
        }

        // Each phase passes a constant unchanged.
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += coefficients[p][k];
        for (int k = 0; k < taps; ++k)
            coefficients[p][k] = (float) (coefficients[p][k] / sum);
    }

    for (auto& row : interleaved)
        std::fill (std::begin (row), std::end (row), 0.0f);
    for (int p = 0; p < P; ++p)
        for (int k = 0; k < taps; ++k)
            interleaved[k][p] = coefficients[p][k];
    for (int q = 0; q < maxPhases / 2; ++q)
        for (int k = 0; k < pairs; ++k)
        {
            const bool used = q < (P + 1) / 2;
            const float newer = used ? coefficients[q][k] : 0.0f, older = used ? coefficients[q][taps - 1 - k] : 0.0f;
            pairSum[q][k] = newer + older;
            pairDifference[q][k] = newer - older;
        }

    phases = P;
}

namespace
{
// The largest reading of the phases for each of `count` samples (and up to a vector's width past),
// x[0] the first of them. A phase and its mirror image read (S + D) / 2 and (S - D) / 2, with S
// and D their sums over the sums and the differences of the sample pairs x[-k], x[k - 11]; the
// larger magnitude is (|S| + |D|) / 2.
void readings (const TruePeakDetector& d, const float* x, int count, float* out) noexcept
{
    constexpr int pairs = TruePeakDetector::pairs;
    const int pairCount = (d.phases + 1) / 2;
    auto kernel = [&] (auto width)
    {
        using Lanes = typename decltype (width)::Lanes;
        for (int t = 0; t < count; t += simd::lanesOf<Lanes>)
        {
            Lanes u[pairs], v[pairs];
            for (int k = 0; k < pairs; ++k)
            {
                const Lanes newer = simd::load<Lanes> (x + t - k);
                const Lanes older = simd::load<Lanes> (x + t - (TruePeakDetector::taps - 1) + k);
                u[k] = newer + older;
                v[k] = newer - older;
            }
            const Lanes zero {};
            Lanes largest {};
            for (int q = 0; q < pairCount; ++q)
            {
                Lanes sum {}, difference {};
                for (int k = 0; k < pairs; ++k)
                {
                    sum += d.pairSum[q][k] * u[k];
                    difference += d.pairDifference[q][k] * v[k];
                }
                const Lanes reading = 0.5f * ((sum < zero ? -sum : sum) + (difference < zero ? -difference : difference));
                largest = simd::max (reading, largest);
            }
            simd::store (out + t, largest);
        }
    };
    simd::runNativeWidth (kernel);
}
}

void TruePeakDetector::processBlock (const float* l, const float* r, int n, float* peakL, float* peakR) noexcept
{
    constexpr int span = 64;
    const float* const in[2] { l, r };
    float* const out[2] { peakL, peakR };
    for (int start = 0; start < n; start += span)
    {
        const int count = std::min (span, n - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The eleven samples before the run, oldest first, then the run itself.
            float x[taps - 1 + span + 8];
            for (int i = 0; i < taps - 1; ++i)
                x[i] = history[ch][position + 1 + i];
            std::copy (in[ch] + start, in[ch] + start + count, x + taps - 1);
            std::fill (x + taps - 1 + count, x + taps - 1 + count + 8, 0.0f);

            float peaks[span + 8];
            readings (*this, x + taps - 1, count, peaks);
            std::copy (peaks, peaks + count, out[ch] + start);
            if (phases < 1)
                std::fill (out[ch] + start, out[ch] + start + count, 0.0f);
        }

        // The history as `count` calls of process leave it: the newest twelve samples, each twice.
        for (int i = std::max (0, count - taps); i < count; ++i)
        {
            const int slot = (position + i) % taps;
            history[0][slot] = history[0][slot + taps] = l[start + i];
            history[1][slot] = history[1][slot + taps] = r[start + i];
        }
        position = (position + count) % taps;
    }
}

void TruePeakDetector::reset() noexcept
{
    for (auto& channel : history)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    position = 0;
}
}
