/*
 * Compresses two channels with one shared gain, in one of three characters that differ in
 * detector, knee and release. Glue and Opto measure the input and work in runs of samples; Vari-Mu
 * measures its own previous output and so must go sample by sample. In both routes a side-chain
 * level becomes a reduction in dB, smoothReduction gives it its timing, and the resulting gain is
 * applied with makeup and mix. The envelopes and filters carry on between blocks. prepare comes
 * before set, which derives its coefficients from the stored rate.
 */
#include "processor/modules/VintageComp.h"

#include "processor/dsp/BiquadLanes.h"
#include "processor/dsp/FiniteStates.h"
#include "processor/dsp/GainComputer.h"
#include "processor/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
void VintageComp::prepare (double newSampleRate) noexcept
{
    gainReductionDb.reset();
    sampleRate = newSampleRate;
    for (auto& s : sideChain)
        s.reset();
    meanSquareSmoothing = onePoleCoefficient (0.01, sampleRate);
    envelopeDb = slowEnvelopeDb = meanSquare = 0.0f;
    // No real cutoff is negative, so the next set designs the side-chain filter for the new rate.
    designedHighPass = -1.0f;
    for (int c = 0; c < 2; ++c)
    {
        gainedSamples[c] = 0.0f;
        dcBlockers[c].prepare (8.0, sampleRate);
    }
}

void VintageComp::set (const Settings& s) noexcept
{
    model = std::clamp (s.model, (int) glue, (int) variMu);
    thresholdDb = s.thresholdDb;
    ratio = s.ratio;

    // An optical cell cannot follow faster than about 8 ms.
    const double attackMs = model == opto && s.attackMs < 8.0f ? 8.0 : (double) s.attackMs;
    attack = onePoleCoefficient (attackMs * 0.001, sampleRate);
    const double releaseSeconds = s.releaseMs * 0.001;
    release = onePoleCoefficient (releaseSeconds, sampleRate);
    // With a release of 200 ms, the fast stage takes 50 ms and the slow one a full second.
    fastRelease = onePoleCoefficient (0.25 * releaseSeconds, sampleRate);
    slowRelease = onePoleCoefficient (5.0 * releaseSeconds, sampleRate);
    rise = onePoleCoefficient (0.4, sampleRate);

    makeup = (float) std::pow (10.0, s.makeupDb / 20.0);
    mix = (float) (s.mixPercent * 0.01);
    kneeDb = model == glue ? 6.0f : model == opto ? 12.0f : 24.0f;

    // Skips the filter design while the cutoff stands still. Only coefficients are replaced, so
    // the side-chain keeps running, and both channels share one design.
    if (s.highPassHz != designedHighPass)
    {
        designedHighPass = s.highPassHz;
        sideChain[0].coeffs.make (EqType::lowCut, sampleRate, s.highPassHz, 0.71, 0.0);
        sideChain[1].coeffs = sideChain[0].coeffs;
    }
}

void VintageComp::clearBadStates() noexcept
{
    for (auto& s : sideChain)
        resetIfNotFinite (s);
    // The three are cleared together because each feeds the next: the mean square sets the
    // reduction, which drives the envelope, which drives the slow envelope.
    if (! (std::isfinite (envelopeDb) && std::isfinite (slowEnvelopeDb) && std::isfinite (meanSquare)))
        envelopeDb = slowEnvelopeDb = meanSquare = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        auto& blocker = dcBlockers[c];
        if (! (std::isfinite (gainedSamples[c]) && std::isfinite (blocker.lastInput) && std::isfinite (blocker.lastOutput)))
        {
            gainedSamples[c] = 0.0f;
            blocker.reset();
        }
    }
}

// The side-chain's detector value, the larger of the channels that may change (a NaN is ignored).
float VintageComp::detect (float first, float second) noexcept
{
    const float inputs[2] { first, second };
    const bool mayChange[2] { processFirst, processSecond };
    float d = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        // A channel that may not change neither adds to the level nor advances its filter.
        if (! mayChange[c])
            continue;
        const float s = std::abs (sideChain[c].process (inputs[c]));
        if (s > d)
            d = s;
    }
    return d;
}

// Opto and Vari-Mu read the RMS level.
float VintageComp::average (float detector) noexcept
{
    // A sine with a peak of 0.5 has a mean square of 0.125 and a root of 0.354; multiplied by the
    // square root of 2 this is 0.5 again, so the threshold means the same as for a peak detector.
    meanSquare = onePoleStep (meanSquare, detector * detector, meanSquareSmoothing);
    return std::sqrt (meanSquare) * 1.4142135f; // a steady sine reads its peak
}

// The envelope's step toward a reduction; returns the reduction in use.
float VintageComp::smoothReduction (float reduction) noexcept
{
    // Feedback detection sees a signal that is already turned down and so asks for too little; the
    // factor makes up for part of that. A computed 5 dB becomes a target of 8 dB.
    const float target = model == variMu ? 1.6f * reduction : reduction;
    // Opto's recovery: from 10 dB the envelope falls at the fast rate until it reaches 3 dB, then
    // at the slow rate. A rising target goes on to the attack below.
    if (model == opto && ! (target > envelopeDb))
    {
        // Quick first recovery, then a long tail.
        envelopeDb = onePoleStep (envelopeDb, reduction, envelopeDb > 3.0f ? fastRelease : slowRelease);
        return envelopeDb;
    }

    envelopeDb = onePoleStep (envelopeDb, target, target > envelopeDb ? attack : release);
    if (model != glue)
        return envelopeDb;

    // Long stretches of compression release more slowly.
    slowEnvelopeDb = onePoleStep (slowEnvelopeDb, envelopeDb, envelopeDb > slowEnvelopeDb ? rise : slowRelease);
    // Half the slow envelope is a floor under the release. After a long stretch at 8 dB it starts
    // near 4 dB, so the gain first recovers quickly, then creeps; a short peak hardly lifts the
    // floor.
    return std::max (envelopeDb, 0.5f * slowEnvelopeDb);
}

void VintageComp::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    clearBadStates();

    if (model == variMu)
        runKernel ([&] (auto functions) { processFeedback<decltype (functions)> (first, second, n); });
    else
        runKernel ([&] (auto functions) { processWith<decltype (functions)> (first, second, n); });
}

// Glue and Opto detect from the input: the level, the reduction and the gain a vector of samples
// at a time, the side-chain and the envelopes sample by sample.
template <typename Functions>
void VintageComp::processWith (float* first, float* second, int n) noexcept
{
    using simd::Float8;
    constexpr int capacity = 64;
    // Reused in place for each stage: detector level, reduction in dB, smoothed reduction in dB,
    // and finally linear gain. The order of the loops below therefore matters.
    alignas (32) float values[capacity];
    const bool mayChange[2] = { processFirst, processSecond };
    const float quietBound = quietDetectorBound (thresholdDb, kneeDb);
    float blockReduction = 0.0f;

    for (int start = 0; start < n; start += capacity)
    {
        const int count = std::min (n - start, capacity);
        float* const x[2] { first + start, second + start };

        if (mayChange[0] && mayChange[1])
        {
            // Both side-chain filters in one vector, as detect runs them.
            BiquadPair side;
            side.take (sideChain[0], sideChain[1]);
            for (int i = 0; i < count; ++i)
            {
                const simd::Float2 filtered = side.process (simd::Float2 { x[0][i], x[1][i] });
                const float a = std::abs (filtered[0]), b = std::abs (filtered[1]);
                // A NaN fails both comparisons and counts as 0, which keeps it out of the running
                // average and the envelopes.
                const float larger = a > 0.0f ? a : 0.0f;
                const float d = b > larger ? b : larger;
                values[i] = model == glue ? d : average (d);
            }
            // The states go back after each run, because detect uses the same sections when a
            // channel is switched off.
            side.handBack (sideChain[0], sideChain[1]);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const float d = detect (x[0][i], x[1][i]);
                values[i] = model == glue ? d : average (d);
            }
        }
        // The vector loops work on whole vectors and may read past count, so the rest must hold
        // defined values.
        std::fill (values + count, values + capacity, 0.0f);

        for (int i = 0; i < count; i += simd::floatLanes)
            simd::store (values + i, detectorReductionDb<Functions> (simd::load (values + i), quietBound, thresholdDb, ratio, kneeDb));

        // Each step needs the envelope left by the previous sample, so this loop cannot be split
        // into vectors.
        for (int i = 0; i < count; ++i)
        {
            values[i] = smoothReduction (values[i]);
            blockReduction = std::max (blockReduction, values[i]);
        }

        for (int i = 0; i < count; i += simd::floatLanes)
            simd::store (values + i, reductionToGain<Functions> (simd::load (values + i)));

        for (int c = 0; c < 2; ++c)
        {
            if (! mayChange[c])
                continue;
            float gained = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                const float in = x[c][i];
                gained = values[i] * in;
                // Blends from dry to wet: an input of 0.5 with a gain of 0.5, no makeup and a mix
                // of 0.5 gives 0.5 + (0.25 - 0.5) * 0.5 = 0.375.
                x[c][i] = in + (gained * makeup - in) * mix;
            }
            gainedSamples[c] = gained; // the last, for a switch to the feedback model
        }
    }

    gainReductionDb.raise (blockReduction);
}

// Vari-Mu listens to its own output one sample late: a feedback compressor, sample by sample.
template <typename Functions>
void VintageComp::processFeedback (float* first, float* second, int n) noexcept
{
    float* const channels[2] = { first, second };
    const bool mayChange[2] = { processFirst, processSecond };
    const float quietBound = quietDetectorBound (thresholdDb, kneeDb);
    float blockReduction = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The fed-back samples are taken before saturation, makeup and mix, so turning those
        // controls does not change how much is compressed.
        const float d = average (detect (gainedSamples[0], gainedSamples[1]));
        const float reduction = detectorReductionDb<Functions> (d, quietBound, thresholdDb, ratio, kneeDb);
        const float inUse = smoothReduction (reduction);

        const float gain = reductionToGain<Functions> (inUse);
        for (int c = 0; c < 2; ++c)
        {
            if (! mayChange[c])
                continue;
            const float x = channels[c][i];
            const float u = gain * x;
            gainedSamples[c] = u;
            // An asymmetric saturation that grows with the reduction.
            const float k = std::min (0.02f * inUse, 0.25f);
            // The square term lifts both half-waves: at 5 dB of reduction k is 0.1, so 0.5 becomes
            // 0.525 and -0.5 becomes -0.475. That leaves an offset, which the DC blocker takes out
            // before makeup. From 12.5 dB on, k stays at 0.25.
            const float y = u + k * u * u;
            channels[c][i] = x + (dcBlockers[c].process (y) * makeup - x) * mix;
        }
        blockReduction = std::max (blockReduction, inUse);
    }

    gainReductionDb.raise (blockReduction);
}
}
