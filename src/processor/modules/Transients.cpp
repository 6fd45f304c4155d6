#include "processor/modules/Transients.h"

#include "processor/dsp/FiniteStates.h"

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
    resetIfNotFinite (crossover);
    for (auto& d : detectors)
        d.resetIfNotFinite();

    float blockActivity[3] {};
    crossover.splitStereo (first, second, n, [&] (int i, float (&b1)[3], float (&b2)[3]) {

        for (int k = 0; k < 3; ++k)
        {
            const float x = std::max (processFirst ? std::abs (b1[k]) : 0.0f, processSecond ? std::abs (b2[k]) : 0.0f);
            const float factor = detectors[k].run (x, attackAmount[k], sustainAmount[k], gainSmoothing);
            if (processFirst)
                b1[k] *= factor;
            if (processSecond)
                b2[k] *= factor;
            const float g = detectors[k].gainDb;
            if (std::abs (g) > std::abs (blockActivity[k]))
                blockActivity[k] = g;
        }

        first[i] = b1[0] + b1[1] + b1[2];
        second[i] = b2[0] + b2[1] + b2[2];
    });

    for (int k = 0; k < 3; ++k)
        activityDb[k].raiseMagnitude (blockActivity[k]);
}
}
