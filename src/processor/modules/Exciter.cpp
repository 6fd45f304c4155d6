#include "processor/modules/Exciter.h"

#include "processor/dsp/ChannelMode.h"

#include <cmath>

namespace xelo
{
void Exciter::prepare (double sampleRate, int newMaxBlock)
{
    frame.prepare (newMaxBlock);
    oversampler.initProcessing ((size_t) frame.maxBlock);
    oversampler.reset();

    const double oversampledRate = 2.0 * sampleRate;
    crossover.prepare (oversampledRate);
    for (auto& blocker : dcBlockers)
        blocker.prepare (8.0, oversampledRate);

    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Exciter::setParameters (float lowerEdge, float upperEdge, float mixPercent, const float (&amountPercent)[3],
                             const int (&mode)[3], int channelMode) noexcept
{
    crossover.setFrequencies (lowerEdge, upperEdge);
    mix = mixPercent * 0.01f;

    for (int b = 0; b < 3; ++b)
    {
        // The drive grows with the amount: up to +12 dB at full amount.
        amount[b] = amountPercent[b] * 0.01f;
        drive[b] = std::pow (10.0f, 0.12f * amountPercent[b] / 20.0f);
        curve[b] = mode[b];
    }

    applyChannelMode (*this, channelMode);
}

void Exciter::process (float* left, float* right, int n, bool on) noexcept
{
    // Per block, so the sample loop multiplies instead of dividing.
    for (int b = 0; b < 3; ++b)
    {
        blend[b] = amount[b] * mix;
        undrive[b] = 1.0f / drive[b];
    }

    runOversampledFrame (oversampler, dry, frame, left, right, n, on, processFirst, processSecond,
                         [this] { resetStates(); },
                         [this] (juce::dsp::AudioBlock<float>& up) {
                             float* x0 = up.getChannelPointer (0);
                             float* x1 = up.getChannelPointer (1);
                             crossover.splitStereo (x0, x1, (int) up.getNumSamples(),
                                                    [&] (int i, float (&b0)[3], float (&b1)[3]) {
                                                        x0[i] = processBands (0, b0);
                                                        x1[i] = processBands (1, b1);
                                                    });
                         });
}

float Exciter::shape (int curveIndex, float h) noexcept
{
    switch (curveIndex)
    {
        case 0: return std::tanh (h);
        case 1: return h >= 0.0f ? std::tanh (h) : std::tanh (1.6f * h) / 1.6f; // the negative half bends sooner
        case 2: return 0.63661975f * std::atan (1.5707963f * h);
        default:
        {
            const float c = std::max (-1.0f, std::min (1.0f, h));
            return c * (1.5f - 0.5f * c * c); // 1.5 (c - c^3 / 3), exact at the limits
        }
    }
}

float Exciter::processBands (int channel, float (&bands)[3]) noexcept
{
    if (channel == 0 ? frame.first : frame.second)
    {
        for (int b = 0; b < 3; ++b)
        {
            if (! (amount[b] > 0.0f))
                continue;

            const float y = shape (curve[b], bands[b] * drive[b]);
            bands[b] += (y * undrive[b] - bands[b]) * blend[b];
        }
    }

    return dcBlockers[channel].process (bands[0] + bands[1] + bands[2]);
}

void Exciter::resetStates() noexcept
{
    for (auto& channel : crossover.sections)
        for (auto& section : channel)
            section.reset();

    for (auto& blocker : dcBlockers)
        blocker.reset();
}
}
