#include "processor/meters/LoudnessMeter.h"

#include "processor/dsp/TwoStepBiquadLanes.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>

namespace xelo
{
namespace
{
float loudnessOf (double meanEnergy) noexcept
{
    return meanEnergy > 1.0e-12 ? (float) (10.0 * std::log10 (meanEnergy) - 0.691) : LoudnessMeter::noValue;
}

// A stray NaN or infinity would otherwise stay in the filter states and the sums for good.
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The summed energy of n samples of both channels side by side, two samples at a time. Only
// inputs near the float limit overflow the weighting: their samples add nothing.
double energyOf (const float* samples, int n) noexcept
{
    using simd::Double4;
    constexpr double largest = std::numeric_limits<double>::max();
    Double4 sum {};
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        simd::Float4 x;
        std::memcpy (&x, samples + 2 * i, sizeof (x));
        const Double4 d = simd::toDoubles (x);
        const Double4 squares = d * d;
        const Double4 energies = squares + __builtin_shufflevector (squares, squares, 1, 0, 3, 2);
        sum += energies <= largest ? squares : Double4 {};
    }
    double total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    if (i < n)
    {
        const double energy = (double) samples[2 * i] * samples[2 * i] + (double) samples[2 * i + 1] * samples[2 * i + 1];
        if (energy <= largest)
            total += energy;
    }
    return total;
}

// The largest of start and the finite readings.
float largestReading (const float* readings, int n, float start) noexcept
{
    using simd::Float8;
    constexpr float largest = std::numeric_limits<float>::max();
    Float8 most = simd::broadcast (start);
    int i = 0;
    for (; i + simd::floatLanes <= n; i += simd::floatLanes)
    {
        const Float8 x = simd::load (readings + i);
        const Float8 finite = simd::abs (x) <= largest ? x : Float8 {};
        most = finite > most ? finite : most;
    }
    float result = simd::largestLane (most, start);
    for (; i < n; ++i)
    {
        const float x = finiteOrZero (readings[i]);
        result = x > result ? x : result;
    }
    return result;
}
}

void LoudnessMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // The K-weighting pre-filter, computed for the actual rate.
    {
        const double K = std::tan (5284.078578647628 / sampleRate);
        const double Q = 0.7071752369554196;
        const double Vh = 1.5848647011308556;
        const double Vb = 1.2587209302325617;
        const double a0 = 1.0 + K / Q + K * K;
        BiquadCoeffs shelf;
        shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / Q + K * K) / a0;
        filters[0].coeffs = filters[1].coeffs = shelf;
    }
    {
        const double K = std::tan (119.8061151453059 / sampleRate);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        BiquadCoeffs highPass;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / Q + K * K) / a0;
        filters[2].coeffs = filters[3].coeffs = highPass;
    }

    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));

    for (auto& f : filters)
        f.reset();
    detector.reset();
    clearMeasurement();
}

void LoudnessMeter::clearMeasurement() noexcept
{
    std::fill (std::begin (blocks), std::end (blocks), 0.0);
    blockPosition = 0;
    blockCount = 0;
    blockSamples = 0;
    blockEnergy = 0.0;
    std::fill (std::begin (histogramCounts), std::end (histogramCounts), std::int64_t { 0 });
    std::fill (std::begin (histogramEnergies), std::end (histogramEnergies), 0.0);
    momentary.store (noValue);
    shortTerm.store (noValue);
    integrated.store (noValue);
    truePeak.store (0.0f);
}

void LoudnessMeter::process (const float* left, const float* right, int n) noexcept
{
    if ((resetRequested.exchange (0) & 1) != 0)
        clearMeasurement();

    float peak = truePeak.load();
    for (int start = 0; start < n; start += runLength)
    {
        const int count = std::min (runLength, n - start);
        float x[2][runLength], peaks[2][runLength];
        auto screen = [&] { screenRun (left + start, right + start, count, x[0], x[1]); };
        simd::run (screen);
        detector.processBlock (x[0], x[1], count, peaks[0], peaks[1]);
        auto kernel = [&] { peak = measure (x[0], x[1], peaks[0], peaks[1], count, peak); };
        simd::run (kernel);
    }
    truePeak.store (peak);
}

void LoudnessMeter::screenRun (const float* left, const float* right, int n, float* l, float* r) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = finiteOrZero (left[i]);
        r[i] = finiteOrZero (right[i]);
    }
}

// The shelf and the high-pass of both channels run as a wavefront in one vector, two samples a
// step: while the shelf takes samples i and i + 1, the high-pass takes what the shelf gave for
// i - 2 and i - 1 in the step before, so neither waits on the other. The first shelf steps and
// the last high-pass steps of a run, and an odd last sample, go one at a time. The energies are
// then summed a stretch of the gating block at a time.
float LoudnessMeter::measure (const float* left, const float* right, const float* peakL, const float* peakR,
                              int n, float peak) noexcept
{
    peak = largestReading (peakL, n, largestReading (peakR, n, peak));

    using simd::Float4;
    float weighted[2 * runLength]; // left and right side by side
    const auto highPassAlone = [&] (int i, float shelvedLeft, float shelvedRight)
    {
        weighted[2 * i] = filters[2].process (shelvedLeft);
        weighted[2 * i + 1] = filters[3].process (shelvedRight);
    };

    const int paired = n & ~1;
    if (paired > 0)
    {
        Float4 before { filters[0].process (left[0]), filters[1].process (right[0]) };
        Float4 last { filters[0].process (left[1]), filters[1].process (right[1]) };
        TwoStepBiquadLanes weighting; // shelf left, shelf right, high-pass left, high-pass right
        weighting.take (filters[0], filters[1], filters[2], filters[3]);
        for (int i = 2; i < paired; i += 2)
        {
            Float4 y0, y1;
            weighting.process (Float4 { left[i], right[i], before[0], before[1] },
                               Float4 { left[i + 1], right[i + 1], last[0], last[1] }, y0, y1);
            const simd::Float2 out0 = __builtin_shufflevector (y0, y0, 2, 3), out1 = __builtin_shufflevector (y1, y1, 2, 3);
            std::memcpy (weighted + 2 * (i - 2), &out0, sizeof (out0));
            std::memcpy (weighted + 2 * (i - 1), &out1, sizeof (out1));
            before = y0;
            last = y1;
        }
        weighting.handBack (filters[0], filters[1], filters[2], filters[3]);
        highPassAlone (paired - 2, before[0], before[1]);
        highPassAlone (paired - 1, last[0], last[1]);
    }
    if (paired < n)
        highPassAlone (n - 1, filters[0].process (left[n - 1]), filters[1].process (right[n - 1]));

    for (int i = 0; i < n;)
    {
        const int stretch = std::min (n - i, blockLength - blockSamples);
        blockEnergy += energyOf (weighted + 2 * i, stretch);
        blockSamples += stretch;
        i += stretch;
        if (blockSamples >= blockLength)
            completeBlock();
    }
    return peak;
}

void LoudnessMeter::completeBlock() noexcept
{
    blocks[blockPosition] = blockEnergy / blockLength;
    blockPosition = (blockPosition + 1) % ringBlocks;
    ++blockCount;
    blockEnergy = 0.0;
    blockSamples = 0;

    const int momentaryBlocks = std::min (blockCount, 4);
    const int shortTermBlocks = std::min (blockCount, ringBlocks);
    double momentarySum = 0.0, shortTermSum = 0.0;
    for (int j = 0; j < shortTermBlocks; ++j)
    {
        const double e = blocks[(blockPosition - 1 - j + ringBlocks) % ringBlocks];
        shortTermSum += e;
        if (j < momentaryBlocks)
            momentarySum += e;
    }

    const double momentaryMean = momentarySum / momentaryBlocks;
    momentary.store (loudnessOf (momentaryMean));
    shortTerm.store (loudnessOf (shortTermSum / shortTermBlocks));

    if (blockCount < 4)
        return;

    // Absolute gate: a block exactly at -70 LUFS stays out.
    const float blockLoudness = loudnessOf (momentaryMean);
    if (momentaryMean > 1.0e-12 && blockLoudness > -70.0f)
    {
        const int bin = std::clamp ((int) ((blockLoudness + 70.0f) * 10.0f), 0, bins - 1);
        histogramCounts[bin] += 1;
        histogramEnergies[bin] += momentaryMean;
    }

    integrated.store (integratedLoudness());
}

float LoudnessMeter::integratedLoudness() const noexcept
{
    std::int64_t count = 0;
    double energy = 0.0;
    for (int b = 0; b < bins; ++b)
    {
        count += histogramCounts[b];
        energy += histogramEnergies[b];
    }

    if (count == 0)
        return noValue;

    // Relative gate 10 LU below the absolute-gated loudness, rounded up to the next bin edge.
    const double mean = energy / (double) count;
    int gateBin = 0;
    if (mean > 1.0e-12)
    {
        const float gate = loudnessOf (mean) - 10.0f;
        gateBin = std::clamp ((int) std::ceil ((gate + 70.0f) * 10.0f), 0, bins);
    }

    if (gateBin == bins)
        return noValue;

    std::int64_t gatedCount = 0;
    double gatedEnergy = 0.0;
    for (int b = gateBin; b < bins; ++b)
    {
        gatedCount += histogramCounts[b];
        gatedEnergy += histogramEnergies[b];
    }

    return gatedCount == 0 ? noValue : loudnessOf (gatedEnergy / (double) gatedCount);
}
}
