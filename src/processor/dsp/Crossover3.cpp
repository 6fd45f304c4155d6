#include "processor/dsp/Crossover3.h"

#include <algorithm>

namespace xelo
{
void Crossover3::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    lowerEdge = -1.0f;
    upperEdge = -1.0f;

    for (auto& channel : sections)
        for (auto& section : channel)
            section.reset();
}

void Crossover3::setFrequencies (float lower, float upper) noexcept
{
    const float u = std::max (upper, 1.25f * lower);

    if (! (lower == lowerEdge)) // a NaN always counts as changed
    {
        lowerEdge = lower;
        BiquadCoeffs lowPass, highPass;
        lowPass.makeButterworth (false, sampleRate, lower);
        highPass.makeButterworth (true, sampleRate, lower);

        for (auto& channel : sections)
        {
            channel[0].coeffs = channel[1].coeffs = lowPass;
            channel[2].coeffs = channel[3].coeffs = highPass;
        }
    }

    if (! (u == upperEdge))
    {
        upperEdge = u;
        BiquadCoeffs lowPass, highPass;
        lowPass.makeButterworth (false, sampleRate, u);
        highPass.makeButterworth (true, sampleRate, u);

        for (auto& channel : sections)
        {
            channel[4].coeffs = channel[5].coeffs = channel[8].coeffs = channel[9].coeffs = lowPass;
            channel[6].coeffs = channel[7].coeffs = channel[10].coeffs = channel[11].coeffs = highPass;
        }
    }
}
}
