#include "processor/modules/Tape.h"

#include "processor/dsp/BiquadPair.h"
#include "processor/dsp/ChannelMode.h"

#include <cmath>

namespace xelo
{
void Tape::prepare (double sampleRate, int newMaxBlock)
{
    frame.prepare (newMaxBlock);
    oversampler.initProcessing ((size_t) frame.maxBlock);
    oversampler.reset();

    oversampledRate = 2.0 * sampleRate;
    resetStates();
    dcBlocker.prepare (6.0, oversampledRate);
    appliedSpeed = -1;
    saturationLevel.reset();

    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Tape::setParameters (float drivePercent, int speed, float bumpPercent, float highPercent, float mixPercent,
                          int channelMode) noexcept
{
    drive = std::pow (10.0f, 0.16f * drivePercent / 20.0f);
    bias = std::max (0.0f, 0.12f * std::min (1.0f, drivePercent * 0.01f));
    mix = mixPercent * 0.01f;

    if (speed != appliedSpeed || ! (bumpPercent == appliedBump) || ! (highPercent == appliedHigh))
    {
        appliedSpeed = speed;
        appliedBump = bumpPercent;
        appliedHigh = highPercent;
        designSections();
    }

    applyChannelMode (*this, channelMode);
}

void Tape::designSections() noexcept
{
    const double fx = oversampledRate;
    const int i = std::max (0, std::min (2, appliedSpeed));
    const double shelf = std::min (0.49 * fx, 3500.0);

    // Coefficients only: the running states carry on.
    BiquadCoeffs designs[4];
    designs[preEmphasis].make (EqType::highShelf, fx, shelf, 0.6, 0.07 * appliedHigh);
    designs[deEmphasis].make (EqType::highShelf, fx, shelf, 0.6, -0.07 * appliedHigh);
    designs[headBump].make (EqType::bell, fx, headBumpHz[i], 0.9, 0.03 * appliedBump);
    designs[rollOff].make (EqType::highCut, fx, rollOffHz[i], 0.6, 0.0);

    for (auto& path : sections)
        for (int s = 0; s < 4; ++s)
            path[s].coeffs = designs[s];
}

void Tape::process (float* left, float* right, int n, bool on) noexcept
{
    runOversampledFrame (oversampler, dry, frame, left, right, n, on, processFirst, processSecond,
                         [this] { resetStates(); }, [this] (juce::dsp::AudioBlock<float>& up) { saturate (up); });
}

void Tape::saturate (juce::dsp::AudioBlock<float>& up) noexcept
{
    using FloatPair = BiquadPair::FloatPair;
    const float k = drive;
    const float tanhBias = std::tanh (bias);
    // Keeps the curve's slope at 1 for small signals.
    const float scale = 4.0f / k / (1.0f - tanhBias * tanhBias);
    const auto count = up.getNumSamples();
    float* x0 = up.getChannelPointer (0);
    float* x1 = up.getChannelPointer (1);
    // Only a path that is heard shows on the meter.
    const bool metered[2] { frame.first, frame.second };
    float largest = 0.0f;

    // Both paths side by side, with exactly the sums of one path at a time.
    BiquadPair pre, de, bump, roll;
    pre.take (sections[0][preEmphasis], sections[1][preEmphasis]);
    de.take (sections[0][deEmphasis], sections[1][deEmphasis]);
    bump.take (sections[0][headBump], sections[1][headBump]);
    roll.take (sections[0][rollOff], sections[1][rollOff]);
    auto dc = dcBlocker;

    for (size_t i = 0; i < count; ++i)
    {
        const FloatPair x { x0[i], x1[i] };
        const FloatPair d = pre.process (x) * k * 0.25f;
        FloatPair shaped;
        for (int c = 0; c < 2; ++c)
        {
            const float magnitude = std::abs (d[c]);
            if (metered[c] && magnitude > largest) // a NaN never compares greater
                largest = magnitude;
            shaped[c] = (std::tanh (bias + d[c]) - tanhBias) * scale;
        }

        const FloatPair q = roll.process (bump.process (de.process (shaped)));
        const FloatPair y = dc.process (q);

        const FloatPair out = x + mix * (y - x);
        x0[i] = out[0];
        x1[i] = out[1];
    }

    pre.handBack (sections[0][preEmphasis], sections[1][preEmphasis]);
    de.handBack (sections[0][deEmphasis], sections[1][deEmphasis]);
    bump.handBack (sections[0][headBump], sections[1][headBump]);
    roll.handBack (sections[0][rollOff], sections[1][rollOff]);
    dcBlocker = dc;

    saturationLevel.raise (largest);
}

void Tape::resetStates() noexcept
{
    for (auto& path : sections)
        for (auto& section : path)
            section.reset();

    dcBlocker.reset();
}
}
