#include "processor/modules/VintageComp.h"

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
    fastRelease = onePoleCoefficient (0.25 * releaseSeconds, sampleRate);
    slowRelease = onePoleCoefficient (5.0 * releaseSeconds, sampleRate);
    rise = onePoleCoefficient (0.4, sampleRate);

    makeup = (float) std::pow (10.0, s.makeupDb / 20.0);
    mix = (float) (s.mixPercent * 0.01);
    kneeDb = model == glue ? 6.0f : model == opto ? 12.0f : 24.0f;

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

void VintageComp::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    clearBadStates();

    float* const channels[2] = { first, second };
    const bool mayChange[2] = { processFirst, processSecond };

    const float quietBound = quietDetectorBound (thresholdDb, kneeDb);
    float blockReduction = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Vari-Mu listens to its own output one sample late: a feedback compressor.
        float d = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            if (! mayChange[c])
                continue;
            const float in = model == variMu ? gainedSamples[c] : channels[c][i];
            const float s = std::abs (sideChain[c].process (in));
            if (s > d)
                d = s;
        }

        if (model != glue)
        {
            meanSquare = onePoleStep (meanSquare, d * d, meanSquareSmoothing);
            d = std::sqrt (meanSquare) * 1.4142135f; // a steady sine reads its peak
        }

        const float reduction = detectorReductionDb (d, quietBound, thresholdDb, ratio, kneeDb);
        const float target = model == variMu ? 1.6f * reduction : reduction;

        float inUse;
        if (model == opto && ! (target > envelopeDb))
        {
            // Quick first recovery, then a long tail.
            envelopeDb = onePoleStep (envelopeDb, reduction, envelopeDb > 3.0f ? fastRelease : slowRelease);
            inUse = envelopeDb;
        }
        else
        {
            envelopeDb = onePoleStep (envelopeDb, target, target > envelopeDb ? attack : release);
            inUse = envelopeDb;
            if (model == glue)
            {
                // Long stretches of compression release more slowly.
                slowEnvelopeDb = onePoleStep (slowEnvelopeDb, envelopeDb, envelopeDb > slowEnvelopeDb ? rise : slowRelease);
                inUse = std::max (envelopeDb, 0.5f * slowEnvelopeDb);
            }
        }

        const float gain = reductionToGain (inUse);
        for (int c = 0; c < 2; ++c)
        {
            if (! mayChange[c])
                continue;
            const float x = channels[c][i];
            const float u = gain * x;
            gainedSamples[c] = u;
            float processed = u;
            if (model == variMu)
            {
                const float k = std::min (0.02f * inUse, 0.25f);
                const float y = u + k * u * u;
                processed = dcBlockers[c].process (y);
            }
            channels[c][i] = x + (processed * makeup - x) * mix;
        }
        blockReduction = std::max (blockReduction, inUse);
    }

    gainReductionDb.raise (blockReduction);
}
}
