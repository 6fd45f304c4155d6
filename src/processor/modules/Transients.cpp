/*
 * Splits both channels into three bands, shapes the attack and sustain of each band with its own
 * detector, and adds the bands up again. Each run of samples passes through the crossover, a
 * detector level shared by both channels, a gain factor per sample and the sum. Crossover and
 * detector states carry on from block to block, so prepare must set them up for the rate before
 * process is called.
 */
#include "processor/modules/Transients.h"

#include "processor/dsp/FiniteStates.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
struct BandTiming
{
    double fastReleaseMs, slowReleaseMs, holdMs;
};

// Shorter releases and holds as the bands rise: a hat decays far faster than a kick.
constexpr BandTiming bandTimings[3] = { { 30.0, 400.0, 13.0 }, { 14.0, 220.0, 3.0 }, { 7.0, 120.0, 0.8 } };
}

void Transients::prepare (double newSampleRate) noexcept
{
    for (auto& a : activityDb)
        a.reset();
    sampleRate = newSampleRate;
    crossover.prepare (sampleRate);
    for (int k = 0; k < 3; ++k)
        detectors[k].prepare (sampleRate, bandTimings[k].fastReleaseMs, bandTimings[k].slowReleaseMs, bandTimings[k].holdMs);
    gainSmoothing = onePoleCoefficient (0.002, sampleRate);
}

void Transients::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    // These states feed back into themselves, so a single NaN or infinity would otherwise spoil
    // every later block.
    resetIfNotFinite (crossover);
    for (auto& d : detectors)
        d.resetIfNotFinite();

    runKernel ([&] (auto functions)
               { crossover.withGlide ([&] (auto glide) { processWith<decltype (functions), decltype (glide)> (first, second, n); }); });
}

template <typename Functions, typename Glide>
void Transients::processWith (float* first, float* second, int n) noexcept
{
    constexpr int capacity = Crossover3::Bands::capacity;
    Crossover3::Lanes lanes (crossover);
    Crossover3::Bands split;
    alignas (32) float detected[3][capacity], factors[3][capacity], gainsDb[3][capacity];
    TransientDetector* const bandDetectors[3] { &detectors[0], &detectors[1], &detectors[2] };
    const float* const detectorInputs[3] { detected[0], detected[1], detected[2] };
    float* const factorOutputs[3] { factors[0], factors[1], factors[2] };
    float* const gainOutputs[3] { gainsDb[0], gainsDb[1], gainsDb[2] };
    float blockActivity[3] {};

    for (int start = 0; start < n; start += capacity)
    {
        const int count = std::min (n - start, capacity);
        lanes.split (first + start, second + start, count, split, Glide {});

        for (int k = 0; k < 3; ++k)
        {
            const float* b1 = split.bands[k][0];
            const float* b2 = split.bands[k][1];
            // One level per band drives both channels, which keeps the stereo image still. A
            // channel that may not change counts as 0: levels of 0.2 and 0.6 give 0.6, or 0.2 with
            // the second switched off.
            for (int i = 0; i < count; ++i)
                detected[k][i] = std::max (processFirst ? std::abs (b1[i]) : 0.0f, processSecond ? std::abs (b2[i]) : 0.0f);
        }

        TransientDetector::run<Functions> (bandDetectors, detectorInputs, count, attackAmount, sustainAmount, gainSmoothing,
                                           factorOutputs, gainOutputs);

        for (int k = 0; k < 3; ++k)
        {
            float* b1 = split.bands[k][0];
            float* b2 = split.bands[k][1];
            for (int i = 0; i < count; ++i)
            {
                // A channel that is switched off skips the gain but still goes through the split
                // and the sum, so it gets the same crossover phase shift as the other one.
                if (processFirst)
                    b1[i] *= factors[k][i];
                if (processSecond)
                    b2[i] *= factors[k][i];
                // Compares magnitudes but stores the signed gain: +3 dB followed by -5 dB leaves
                // -5, and a later +5 does not replace it.
                if (std::abs (gainsDb[k][i]) > std::abs (blockActivity[k]))
                    blockActivity[k] = gainsDb[k][i];
            }
        }

        for (int i = 0; i < count; ++i)
        {
            first[start + i] = split.bands[0][0][i] + split.bands[1][0][i] + split.bands[2][0][i];
            second[start + i] = split.bands[0][1][i] + split.bands[1][1][i] + split.bands[2][1][i];
        }
    }

    for (int k = 0; k < 3; ++k)
        activityDb[k].raiseMagnitude (blockActivity[k]);
}
}
