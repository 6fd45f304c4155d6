#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

// The imager: the side signal of three crossover bands scaled by their widths, and an
// optional high-pass on the summed side that makes the bass mono.
namespace xelo
{
void XeloMasterProcessor::prepareImager (double sampleRate)
{
    imagerSampleRate = sampleRate;
    imagerCrossover.prepare (sampleRate);
    for (auto& section : monoBassFilter)
        section.reset();
    monoBassFreq = -1.0f;
}

void XeloMasterProcessor::updateImager()
{
    const auto& p = paramRefs.img;
    imagerCrossover.setFrequencies (p.xover1.get(), p.xover2.get());
    for (int k = 0; k < 3; ++k)
        imagerWidths[k] = std::clamp (1.0f + p.width[k].get() / 100.0f, 0.0f, 2.0f);
    monoBassOn = p.monoOn.isOn();

    const float frequency = p.monoFreq.get();
    if (frequency != monoBassFreq)
    {
        monoBassFreq = frequency;
        BiquadCoeffs coeffs;
        coeffs.makeButterworth (true, imagerSampleRate, frequency);
        for (auto& section : monoBassFilter)
            section.coeffs = coeffs;
    }
}

void XeloMasterProcessor::processImager (float* left, float* right, int n) noexcept
{
    const float w1 = imagerWidths[0], w2 = imagerWidths[1], w3 = imagerWidths[2];
    imagerCrossover.splitStereo (left, right, n, [&] (int i, const float (&l)[3], const float (&r)[3]) {
        const float lowL = l[0], midL = l[1], highL = l[2];
        const float lowR = r[0], midR = r[1], highR = r[2];

        float side = (lowL - lowR) * 0.5f * w1;
        side = side + (midL - midR) * 0.5f * w2;
        side = side + (highL - highR) * 0.5f * w3;
        if (monoBassOn)
            side = monoBassFilter[1].process (monoBassFilter[0].process (side));

        float mid = (lowL + lowR) * 0.5f;
        mid = mid + (midL + midR) * 0.5f;
        mid = mid + (highL + highR) * 0.5f;

        left[i] = mid + side;
        right[i] = mid - side;
    });
}
}
