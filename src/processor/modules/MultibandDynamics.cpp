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
    sampleRate = newSampleRate;
    crossover.prepare (sampleRate);
    for (auto& e : envelopesDb)
        e = 0.0f;
}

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
    resetIfNotFinite (crossover);
    for (auto& e : envelopesDb)
        if (! std::isfinite (e))
            e = 0.0f;

    float quietBounds[3];
    for (int k = 0; k < 3; ++k)
        quietBounds[k] = quietDetectorBound (bands[k].thresholdDb, kneeDb);

    float blockReduction[3] {};
    crossover.splitStereo (first, second, n, [&] (int i, float (&b1)[3], float (&b2)[3]) {

        for (int k = 0; k < 3; ++k)
        {
            const float d = std::max (processFirst ? std::abs (b1[k]) : 0.0f, processSecond ? std::abs (b2[k]) : 0.0f);
            const float reduction = detectorReductionDb (d, quietBounds[k], bands[k].thresholdDb, bands[k].ratio, kneeDb);
            float& envelope = envelopesDb[k];
            envelope = onePoleStep (envelope, reduction, reduction > envelope ? attackCoefficients[k] : releaseCoefficients[k]);

            const float factor = (1.0f - mix) + mix * reductionToGain (envelope) * makeupFactors[k];
            if (processFirst)
                b1[k] *= factor;
            if (processSecond)
                b2[k] *= factor;
            blockReduction[k] = std::max (blockReduction[k], envelope);
        }

        first[i] = b1[0] + b1[1] + b1[2];
        second[i] = b2[0] + b2[1] + b2[2];
    });

    for (int k = 0; k < 3; ++k)
        gainReductionDb[k].raise (blockReduction[k]);
}
}
