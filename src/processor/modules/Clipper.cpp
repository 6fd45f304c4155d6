#include "processor/modules/Clipper.h"

#include "processor/dsp/ChannelMode.h"
#include "processor/dsp/Decibels.h"

#include <cmath>

namespace xelo
{
void Clipper::prepare (double sampleRate, int newMaxBlock)
{
    frame.prepare (newMaxBlock);
    oversampler.initProcessing ((size_t) frame.maxBlock);
    oversampler.reset();
    overCeilingDb.reset();
    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Clipper::setParameters (float driveDb, float ceilingDb, float softnessPercent, int channelMode) noexcept
{
    drive = decibelsToGain (driveDb);
    ceiling = decibelsToGain (ceilingDb);
    softness = std::max (0.0f, std::min (0.9f, 0.009f * softnessPercent));
    applyChannelMode (*this, channelMode);
}

void Clipper::process (float* left, float* right, int n, bool on) noexcept
{
    runOversampledFrame (oversampler, dry, frame, left, right, n, on, processFirst, processSecond,
                         [] {}, [this] (juce::dsp::AudioBlock<float>& up) { clip (up); });
}

void Clipper::clip (juce::dsp::AudioBlock<float>& up) noexcept
{
    const float knee = 1.0f - softness;
    const bool hard = softness < 0.0001f;
    const auto count = up.getNumSamples();
    float largest = 0.0f;

    for (size_t c = 0; c < 2; ++c)
    {
        const bool metered = c == 0 ? frame.first : frame.second;
        float* x = up.getChannelPointer (c);

        for (size_t i = 0; i < count; ++i)
        {
            const float v = x[i] * drive;
            const float r = std::abs (v) / ceiling;

            if (metered && r > largest) // a NaN never compares greater
                largest = r;

            if (r <= knee)
            {
                x[i] = v;
                continue;
            }

            const float bent = hard ? 1.0f : knee + softness * std::tanh ((r - knee) / softness);
            x[i] = std::copysign (ceiling * bent, v);
        }
    }

    const float excess = largest > 1.0f ? 20.0f * std::log10 (largest) : 0.0f;
    overCeilingDb.raise (excess);
}
}
