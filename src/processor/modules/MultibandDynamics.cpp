/*
 * Splits a stereo block into three bands, compresses each band by its own detector, and adds the
 * bands back together in place. The process method guards the recursive state, then hands the
 * block to a templated kernel that works through it in chunks: split, detect, smooth, apply gain,
 * sum. The crossover state and the three envelopes carry over from one block to the next.
 * Coefficients depend on the sample rate, so setBand has to run again after prepare changes it.
 */
#include "processor/modules/MultibandDynamics.h"

#include "processor/dsp/FiniteStates.h"
#include "processor/dsp/GainComputer.h"
#include "processor/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
void MultibandDynamics::prepare (double newSampleRate) noexcept
{
    for (auto& g : gainReductionDb)
        g.reset();
    for (auto& d : detectorPeak)
        d.reset();
    sampleRate = newSampleRate;
    crossover.prepare (sampleRate);
    for (auto& e : envelopesDb)
        e = 0.0f;
}

// The coefficients are per sample: an attack of 10 ms at 48 kHz spans 480 samples and gives exp
// (-1 / 480), about 0.9979. A time of 0 ms gives exp of minus infinity, which is 0, so the
// envelope has no memory. A makeup of 6 dB becomes a factor of about 2.
void MultibandDynamics::setBand (int band, float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb) noexcept
{
    bands[band] = { thresholdDb, ratio, attackMs, releaseMs, makeupDb };
    const float fs = (float) sampleRate;
    attackCoefficients[band] = std::exp (-1.0f / (attackMs * 0.001f * fs));
    releaseCoefficients[band] = std::exp (-1.0f / (releaseMs * 0.001f * fs));
    makeupFactors[band] = std::pow (10.0f, makeupDb / 20.0f);
}

void MultibandDynamics::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    // Both the filters and the envelopes feed back on themselves, so one NaN or infinity would
    // otherwise stay in every later block.
    resetIfNotFinite (crossover);
    for (auto& e : envelopesDb)
        if (! std::isfinite (e))
            e = 0.0f;

    runKernel ([&] (auto functions)
               { crossover.withGlide ([&] (auto glide) { processWith<decltype (functions), decltype (glide)> (first, second, n); }); });
}

// The detector's level and reduction, and the gain of the smoothed reduction, a vector of
// samples at a time; only the smoothing runs sample by sample.
template <typename Functions, typename Glide>
void MultibandDynamics::processWith (float* first, float* second, int n) noexcept
{
    using simd::Float8;
    constexpr int capacity = Crossover3::Bands::capacity;
    Crossover3::Lanes lanes (crossover);
    Crossover3::Bands split;

    float quietBounds[3];
    for (int k = 0; k < 3; ++k)
        quietBounds[k] = quietDetectorBound (bands[k].thresholdDb, kneeDb);

    using simd::Float4;
    // The fourth lane is padding: its input, state and coefficients are all zero.
    Float4 envelopes { envelopesDb[0], envelopesDb[1], envelopesDb[2], 0.0f };
    const Float4 attacks { attackCoefficients[0], attackCoefficients[1], attackCoefficients[2], 0.0f };
    const Float4 releases { releaseCoefficients[0], releaseCoefficients[1], releaseCoefficients[2], 0.0f };
    Float4 largest {}; // each band's largest envelope in the block
    Float8 loudest[3] {}; // each band's largest detector values in the block, by lane
    for (int start = 0; start < n; start += capacity)
    {
        const int count = std::min (n - start, capacity);
        lanes.split (first + start, second + start, count, split, Glide {});

        alignas (32) float values[3][capacity];
        for (int k = 0; k < 3; ++k)
        {
            const float* b1 = split.bands[k][0];
            const float* b2 = split.bands[k][1];
            const auto& band = bands[k];
            for (int i = 0; i < count; i += simd::floatLanes)
            {
                // A channel that is switched off counts as silence here, so it can't trigger
                // reduction in the other. The louder of the two drives one gain for both, which
                // keeps their balance.
                const Float8 d1 = processFirst ? simd::abs (simd::load (b1 + i)) : Float8 {};
                const Float8 d2 = processSecond ? simd::abs (simd::load (b2 + i)) : Float8 {};
                const Float8 d = d1 < d2 ? d2 : d1;
                loudest[k] = loudest[k] < d ? d : loudest[k];
                simd::store (values[k] + i, detectorReductionDb<Functions> (d, quietBounds[k], band.thresholdDb, band.ratio, kneeDb));
            }
        }

        // The three envelopes in the lanes of one vector.
        for (int i = 0; i < count; ++i)
        {
            const Float4 reduction { values[0][i], values[1][i], values[2][i], 0.0f };
            // Each lane picks its own coefficient: with an envelope at 2 dB, a reduction of 6 dB
            // takes the attack and one of 1 dB the release.
            envelopes = onePoleStep (envelopes, reduction, reduction > envelopes ? attacks : releases);
            largest = largest < envelopes ? envelopes : largest;
            for (int k = 0; k < 3; ++k)
                values[k][i] = envelopes[k];
        }

        for (int k = 0; k < 3; ++k)
        {
            float* b1 = split.bands[k][0];
            float* b2 = split.bands[k][1];
            for (int i = 0; i < count; i += simd::floatLanes)
            {
                // Makeup belongs to the compressed share only, so a mix of 0 gives exactly 1. With
                // a mix of 0.5, a gain of 0.5 and no makeup, the factor is 0.5 + 0.25 = 0.75.
                const Float8 factor = (1.0f - mix) + mix * reductionToGain<Functions> (simd::load (values[k] + i)) * makeupFactors[k];
                if (processFirst)
                    simd::store (b1 + i, simd::load (b1 + i) * factor);
                if (processSecond)
                    simd::store (b2 + i, simd::load (b2 + i) * factor);
            }
        }

        // A channel that is switched off is also rebuilt from its bands, so both pass through the
        // same crossover.
        for (int i = 0; i < count; ++i)
        {
            first[start + i] = split.bands[0][0][i] + split.bands[1][0][i] + split.bands[2][0][i];
            second[start + i] = split.bands[0][1][i] + split.bands[1][1][i] + split.bands[2][1][i];
        }
    }

    for (int k = 0; k < 3; ++k)
    {
        envelopesDb[k] = envelopes[k];
        gainReductionDb[k].raise (largest[k]);
        detectorPeak[k].raise (simd::largestLane (loudest[k], 0.0f));
    }
}
}
