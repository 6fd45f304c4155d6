#include "processor/modules/ResonanceTamer.h"

#include "processor/dsp/ChannelMode.h"
#include "processor/dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xelo
{
namespace
{
// The neighbourhood range fades out over this factor on either side of the chosen range.
constexpr float edgeFactor = 1.26f;
constexpr float maxCutDb = 12.0f;
constexpr float levelFloor = 1.0e-12f;
constexpr float minAppliedCutDb = 0.01f;
constexpr float lnDisplaySpan = 6.9077554f; // ln (20000 / 20)
}

ResonanceTamer::ResonanceTamer()
{
    for (auto& value : reductionDisplay)
        value.store (0.0f, std::memory_order_relaxed);
}

int ResonanceTamer::orderForRate (double rate) noexcept
{
    if (rate <= 50000.0)
        return 11;
    if (rate <= 100000.0)
        return 12;
    return 13;
}

void ResonanceTamer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int order = orderForRate (newSampleRate);
    size = 1 << order;
    hop = size / 4;
    fft = std::make_unique<ComplexFft> (order);

    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = std::sin (juce::MathConstants<float>::pi * ((float) i + 0.5f) / (float) size);

    const auto bins = (size_t) (size / 2 + 1);
    for (int c = 0; c < 2; ++c)
    {
        inputRing[c].assign ((size_t) size, 0.0f);
        outputRing[c].assign ((size_t) size, 0.0f);
    }
    levelSums.assign (bins + 1, 0.0);
    cut.assign (bins, 0.0f);
    smoothedCut.assign (bins, 0.0f);
    level.assign (bins, -120.0f);
    // Room for a whole last vector of bins.
    cutGains.assign (bins + simd::floatLanes, 1.0f);
    neighbourhoodFirst.assign (bins, 0);
    neighbourhoodLast.assign (bins, 0);
    neighbourhoodMeans.assign (bins + 4, 0.0);
    neighbourhoodRatio = -1.0f;

    // The display band of every bin, -1 outside 20 Hz to 20 kHz; fixed by the rate and the size.
    displayBands.assign (bins, -1);
    const float binWidth = (float) (sampleRate / size);
    for (size_t l = 1; l < bins; ++l)
    {
        const float f = binWidth * (float) l;
        if (f >= 20.0f && f <= 20000.0f)
            displayBands[l] = juce::jlimit (0, numDisplayBands - 1,
                                            (int) (std::log (f / 20.0f) / lnDisplaySpan * (float) numDisplayBands));
    }

    position = 0;
    hopCount = 0;
    warmUp = 0;
    fade = 0.0f;
    active = false;
    for (auto& value : reductionDisplay)
        value.store (0.0f, std::memory_order_relaxed);
}

void ResonanceTamer::setParameters (float amountPercent, float sensitivityPercent, float focusPercent,
                                    float speedPercent, float fromHz, float toHz, int channelMode, bool listenMode)
{
    amount = amountPercent * 0.01f;
    threshold = 10.0f - 9.0f * (sensitivityPercent * 0.01f);
    focusRatio = std::pow (2.0f, 0.6f - 0.45f * (focusPercent * 0.01f));

    // The smoothing runs once per hop, so its coefficients are per frame.
    const double releaseMs = 400.0 * std::pow (0.05, (double) speedPercent * 0.01);
    const double attackMs = std::max (0.1 * releaseMs, 4.0);
    smoothing[0] = (float) std::exp (-1000.0 * hop / (sampleRate * releaseMs));
    smoothing[1] = (float) std::exp (-1000.0 * hop / (sampleRate * attackMs));

    lowEdge = std::min (fromHz, toHz);
    highEdge = std::max (fromHz, toHz);
    applyChannelMode (*this, channelMode);
    listen = listenMode;
}

void ResonanceTamer::setSignalForm (bool midAndSide) noexcept
{
    if (midAndSide == midSide)
        return;

    midSide = midAndSide;
    const float scale = midAndSide ? 0.5f : 1.0f;
    for (auto* rings : { inputRing, outputRing })
    {
        float* first = rings[0].data();
        float* second = rings[1].data();
        for (size_t i = 0; i < rings[0].size(); ++i)
        {
            const float a = first[i], b = second[i];
            first[i] = (a + b) * scale;
            second[i] = (a - b) * scale;
        }
    }
}

void ResonanceTamer::activate() noexcept
{
    // Nothing of an earlier active stretch may leak into the new fade-in.
    active = true;
    hopCount = 0;
    warmUp = 0;
    for (auto& ring : outputRing)
        std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (smoothedCut.begin(), smoothedCut.end(), 0.0f);
}

void ResonanceTamer::process (float* left, float* right, int n, bool on)
{
    if (fft == nullptr)
        return;

    const int mask = size - 1;
    const int warmUpLength = size + hop;
    const float fadeStep = 1.0f / (float) hop;
    float* inL = inputRing[0].data();
    float* inR = inputRing[1].data();
    float* outL = outputRing[0].data();
    float* outR = outputRing[1].data();

    for (int t = 0; t < n; ++t)
    {
        if (on && ! active)
            activate();

        if (! active)
        {
            // Resting, the module is its delay: a straight run to where the ring wraps at most,
            // each sample swapped with the one it held, and the output ring cleared behind.
            const int count = std::min (n - t, size - position);
            std::swap_ranges (left + t, left + t + count, inL + position);
            std::swap_ranges (right + t, right + t + count, inR + position);
            std::fill (outL + position, outL + position + count, 0.0f);
            std::fill (outR + position, outR + position + count, 0.0f);
            position = (position + count) & mask;
            t += count - 1;
            continue;
        }

        const int p = position;
        const float xL = inL[p];
        inL[p] = left[t];
        const float dL = outL[p];
        outL[p] = 0.0f;
        const float xR = inR[p];
        inR[p] = right[t];
        const float dR = outR[p];
        outR[p] = 0.0f;
        position = (p + 1) & mask;

        if (active)
        {
            if (++hopCount == hop)
            {
                hopCount = 0;
                computeFrame();
            }

            if (warmUp < warmUpLength)
                ++warmUp;

            const float target = (on && warmUp >= warmUpLength) ? 1.0f : 0.0f;
            fade = fade < target ? std::min (fade + fadeStep, target) : std::max (fade - fadeStep, target);

            if (! on && fade <= 0.0f)
                active = false;
        }

        const float g = fade;
        if (g <= 0.0f)
        {
            left[t] = xL;
            right[t] = xR;
            continue;
        }

        if (processFirst)
            left[t] = xL + g * ((listen ? xL - dL : dL) - xL);
        else
            left[t] = listen ? xL * (1.0f - g) : xL;

        if (processSecond)
            right[t] = xR + g * ((listen ? xR - dR : dR) - xR);
        else
            right[t] = listen ? xR * (1.0f - g) : xR;
    }
}

void ResonanceTamer::computeFrame() noexcept
{
    runKernel ([&] (auto functions) { computeFrameWith<decltype (functions)>(); });
}

// The bins each bin's neighbourhood spans depend on the focus and the size alone.
void ResonanceTamer::findNeighbourhoods() noexcept
{
    neighbourhoodRatio = focusRatio;
    const int half = size / 2;
    const int lastBin = std::max (half, 2) - 1;
    for (int l = 1; l <= lastBin; ++l)
    {
        const int first = std::max (1, (int) ((float) l / focusRatio));
        neighbourhoodFirst[(size_t) l] = first;
        neighbourhoodLast[(size_t) l] = std::min (std::max (first + 2, (int) std::ceil (focusRatio * (float) l)), half - 1);
    }
}

template <typename Functions>
void ResonanceTamer::computeFrameWith() noexcept
{
    using simd::Float8;
    const int half = size / 2;
    const int lastBin = std::max (half, 2) - 1;
    const int p = position; // slot of the oldest sample
    const int wrapped = size - p; // frame slots before the ring wraps

    // Both real paths go through one complex transform: the first as the real part, the second as the imaginary.
    auto* packed = fft->time();
    auto* bins = fft->frequency();
    {
        const float* ringL = inputRing[0].data();
        const float* ringR = inputRing[1].data();
        const float* w = window.data();
        for (int j = 0; j < wrapped; ++j)
            packed[j] = { ringL[p + j] * w[j], ringR[p + j] * w[j] };
        for (int j = wrapped; j < size; ++j)
            packed[j] = { ringL[j - wrapped] * w[j], ringR[j - wrapped] * w[j] };
        fft->forward();
    }

    float* const levels = level.data();
    const auto energyOfBin = [&] (int j)
    {
        // Each path's bin from the packed one and its mirror.
        const auto a = bins[j];
        const auto b = std::conj (bins[(size - j) & (size - 1)]);
        const auto first = (a + b) * 0.5f;
        const auto second = (a - b) * 0.5f; // the second path's bin times i
        float energy = levelFloor;
        if (processFirst)
            energy += first.real() * first.real() + first.imag() * first.imag();
        if (processSecond)
            energy += second.real() * second.real() + second.imag() * second.imag();
        levels[j] = energy;
    };
    energyOfBin (0);
    {
        // Eight bins at a time, each lane with the sums above; the mirrors come in reverse order.
        const auto* values = reinterpret_cast<const float*> (bins);
        int j = 1;
        for (; j + simd::floatLanes - 1 <= half; j += simd::floatLanes)
        {
            const Float8 a0 = simd::load (values + 2 * j), a1 = simd::load (values + 2 * j + 8);
            const int mirror = size - j - (simd::floatLanes - 1);
            const Float8 m0 = simd::load (values + 2 * mirror), m1 = simd::load (values + 2 * mirror + 8);
            const Float8 ar = __builtin_shufflevector (a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
            const Float8 ai = __builtin_shufflevector (a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
            const Float8 br = __builtin_shufflevector (m0, m1, 14, 12, 10, 8, 6, 4, 2, 0);
            const Float8 bi = -__builtin_shufflevector (m0, m1, 15, 13, 11, 9, 7, 5, 3, 1); // conjugated
            const Float8 fr = (ar + br) * 0.5f, fi = (ai + bi) * 0.5f;
            const Float8 sr = (ar - br) * 0.5f, si = (ai - bi) * 0.5f;
            Float8 energy = simd::broadcast (levelFloor);
            if (processFirst)
                energy += fr * fr + fi * fi;
            if (processSecond)
                energy += sr * sr + si * si;
            simd::store (levels + j, energy);
        }
        for (; j <= half; ++j)
            energyOfBin (j);
    }
    // The C library's logarithm whatever the kernel's functions: a cut below 0.01 dB is not
    // applied at all, and levels rounded any other way would move bins across that step.
    for (int j = 0; j <= half; ++j)
        levels[j] = 10.0f * std::log10 (levels[j]);

    levelSums[0] = 0.0;
    for (int j = 0; j <= half; ++j)
        levelSums[(size_t) j + 1] = levelSums[(size_t) j] + (double) levels[j];

    if (focusRatio != neighbourhoodRatio)
        findNeighbourhoods();

    // The neighbourhood means four bins at a time, so their divisions go as one.
    double* const means = neighbourhoodMeans.data();
    for (int l = 1; l <= lastBin; l += 4)
    {
        simd::Double4 sums, counts;
        for (int i = 0; i < 4; ++i)
        {
            const auto bin = (size_t) std::min (l + i, lastBin);
            const auto first = (size_t) neighbourhoodFirst[bin], last = (size_t) neighbourhoodLast[bin];
            sums[i] = levelSums[last + 1] - levelSums[first];
            counts[i] = (double) (last - first + 1);
        }
        const simd::Double4 mean = sums / counts;
        std::memcpy (means + l, &mean, sizeof (mean));
    }

    const float binWidth = (float) (sampleRate / size);
    const float lowLimit = lowEdge / edgeFactor;
    const float highLimit = highEdge * edgeFactor;
    cut[0] = 0.0f;
    cut[(size_t) half] = 0.0f;
    for (int l = 1; l <= lastBin; ++l)
    {
        const float f = binWidth * (float) l;
        if (! (lowLimit < f && f < highLimit))
        {
            cut[(size_t) l] = 0.0f;
            continue;
        }

        const float excess = levels[l] - (float) means[l] - threshold;

        float weight = 1.0f;
        if (f < lowEdge)
            weight = (edgeFactor * f - lowEdge) / ((edgeFactor - 1.0f) * lowEdge);
        else if (f > highEdge)
            weight = (edgeFactor * highEdge - f) / ((edgeFactor - 1.0f) * highEdge);
        weight = juce::jlimit (0.0f, 1.0f, weight);

        // A level that overflowed leaves no number to compare: no cut, rather than a NaN that
        // the smoothing would keep for good.
        cut[(size_t) l] = excess > 0.0f ? weight * std::min (excess, maxCutDb) * amount : 0.0f;
    }

    // Neighbouring bins share a display band, so each band's largest cut is kept in hand until
    // its bins end.
    float display[numDisplayBands] = {};
    int band = -1;
    float largest = 0.0f;
    for (int l = 1; l <= lastBin; ++l)
    {
        const float c = 0.25f * cut[(size_t) l - 1] + 0.5f * cut[(size_t) l] + 0.25f * cut[(size_t) l + 1];
        float s = smoothedCut[(size_t) l];
        s = c + smoothing[c > s ? 1 : 0] * (s - c);
        smoothedCut[(size_t) l] = s;

        const int binBand = displayBands[(size_t) l];
        if (binBand != band)
        {
            if (band >= 0)
                display[band] = largest;
            band = binBand;
            largest = band >= 0 ? display[band] : 0.0f;
        }
        if (band >= 0)
            largest = std::max (largest, s);
    }
    if (band >= 0)
        display[band] = largest;
    for (int i = 0; i < numDisplayBands; ++i)
        reductionDisplay[(size_t) i].store (display[i], std::memory_order_relaxed);

    float* const gains = cutGains.data();
    for (int l = 1; l <= lastBin; l += simd::floatLanes)
    {
        Float8 s;
        for (int i = 0; i < simd::floatLanes; ++i)
            s[i] = l + i <= lastBin ? smoothedCut[(size_t) (l + i)] : 0.0f;
        simd::store (gains + l, Functions::exp10 (-s / 20.0f));
    }

    for (int l = 1; l <= lastBin; ++l)
    {
        const float s = smoothedCut[(size_t) l];
        if (s < minAppliedCutDb)
            continue;
        const float gain = gains[l];
        auto& upper = bins[size - l];
        if (processFirst && processSecond)
        {
            // The same gain on both paths scales the packed bins directly.
            bins[l] *= gain;
            upper *= gain;
            continue;
        }

        const auto a = bins[l];
        const auto b = std::conj (upper);
        auto first = (a + b) * 0.5f;
        auto second = (a - b) * 0.5f;
        if (processFirst)
            first *= gain;
        else
            second *= gain;
        bins[l] = first + second;
        upper = std::conj (first - second);
    }

    fft->inverse();

    float* ringL = outputRing[0].data();
    float* ringR = outputRing[1].data();
    const float* w = window.data();
    for (int j = 0; j < wrapped; ++j)
    {
        const float scale = w[j] * 0.5f;
        ringL[p + j] += packed[j].real() * scale;
        ringR[p + j] += packed[j].imag() * scale;
    }
    for (int j = wrapped; j < size; ++j)
    {
        const float scale = w[j] * 0.5f;
        ringL[j - wrapped] += packed[j].real() * scale;
        ringR[j - wrapped] += packed[j].imag() * scale;
    }
}
}
