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
    resetIfNotFinite (crossover);
    for (auto& d : detectors)
        d.resetIfNotFinite();

    runKernel ([&] (auto functions) { processWith<decltype (functions)> (first, second, n); });
}

template <typename Functions>
void Transients::processWith (float* first, float* second, int n) noexcept
{
    Crossover3::Lanes lanes (crossover);
    Crossover3::Bands split;
    alignas (32) float detected[Crossover3::Bands::capacity];
    alignas (32) float factors[Crossover3::Bands::capacity];
    alignas (32) float gainsDb[Crossover3::Bands::capacity];
    float blockActivity[3] {};

    for (int start = 0; start < n; start += Crossover3::Bands::capacity)
    {
        const int count = std::min (n - start, Crossover3::Bands::capacity);
        lanes.split (first + start, second + start, count, split);

        for (int k = 0; k < 3; ++k)
        {
            float* b1 = split.bands[k][0];
            float* b2 = split.bands[k][1];
            for (int i = 0; i < count; ++i)
                detected[i] = std::max (processFirst ? std::abs (b1[i]) : 0.0f, processSecond ? std::abs (b2[i]) : 0.0f);

            detectors[k].template run<Functions> (detected, count, attackAmount[k], sustainAmount[k], gainSmoothing,
                                                  factors, gainsDb);
            for (int i = 0; i < count; ++i)
            {
                if (processFirst)
                    b1[i] *= factors[i];
                if (processSecond)
                    b2[i] *= factors[i];
                if (std::abs (gainsDb[i]) > std::abs (blockActivity[k]))
                    blockActivity[k] = gainsDb[i];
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
