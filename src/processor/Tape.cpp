/*
 * Adds tape-style saturation to a two-path signal at twice the sample rate. Parameters become a
 * drive gain, a bias, a mix and four filter designs per path. process() then passes saturate() as
 * a callback to the oversampled frame runner, where each path goes through pre-emphasis, tanh
 * curve, de-emphasis, head bump, roll-off and a DC blocker. prepare() designs no filters, so
 * setParameters() has to follow it before audio runs.
 */
#include "processor/Tape.h"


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
    // One-pole DC blocker with its corner near 6 Hz, worked out at the doubled rate because it
    // runs there. At 44100 Hz the rate is 88200 and the coefficient about 0.99957.
    dcCoefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 6.0 / oversampledRate);
    // No speed choice from 0 to 2 equals -1, so the next setParameters() redesigns the filters for
    // the new rate.
    appliedSpeed = -1;
    saturationLevel.store (0.0f);

    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Tape::setParameters (float drivePercent, int speed, float bumpPercent, float highPercent, float mixPercent,
                          int channelMode) noexcept
{
    // Drive is 0.16 dB per percent: 50 gives 8 dB, a gain of about 2.51, and 100 gives 16 dB,
    // about 6.31. Bias grows alongside it and stops at 0.12.
    drive = std::pow (10.0f, 0.16f * drivePercent / 20.0f);
    bias = std::max (0.0f, 0.12f * std::min (1.0f, drivePercent * 0.01f));
    mix = mixPercent * 0.01f;

    // Designs are rebuilt only when one of their inputs moved. Drive and mix stay outside the test
    // because no filter depends on them.
    if (speed != appliedSpeed || ! (bumpPercent == appliedBump) || ! (highPercent == appliedHigh))
    {
        appliedSpeed = speed;
        appliedBump = bumpPercent;
        appliedHigh = highPercent;
        designSections();
    }

    processFirst = channelMode != 2;
    processSecond = channelMode != 1;
}

void Tape::designSections() noexcept
{
    const double fx = oversampledRate;
    const int i = std::max (0, std::min (2, appliedSpeed));
    const double shelf = std::min (0.49 * fx, 3500.0);

    // Coefficients only: the running states carry on.
    BiquadCoeffs designs[4];
    // The two shelves have opposite gains and are exact inverses, up to 7 dB each at 100 percent.
    // Quiet signals come out flat, while highs reach the curve hotter and saturate sooner.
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
    const float k = drive;
    const float tanhBias = std::tanh (bias);
    // Keeps the curve's slope at 1 for small signals.
    const float scale = 4.0f / k / (1.0f - tanhBias * tanhBias);
    const auto count = up.getNumSamples();
    float largest = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        // Only a path that is heard shows on the meter.
        const bool metered = c == 0 ? frame.first : frame.second;
        auto* path = sections[c];
        float* x = up.getChannelPointer ((size_t) c);

        for (size_t i = 0; i < count; ++i)
        {
            // Both paths are filtered whatever the channel mode, so the states of an unselected
            // path keep following its signal.
            const float p = path[preEmphasis].process (x[i]);
            const float d = p * k * 0.25f;
            if (metered && std::abs (d) > largest) // a NaN never compares greater
                largest = std::abs (d);

            // Subtracting tanhBias makes silence map to zero. The bias still bends the halves
            // unequally: at full drive the output stops near +0.57 and -0.72. That asymmetry
            // produces a DC offset, which the blocker below removes.
            const float s = (std::tanh (bias + d) - tanhBias) * scale;
            const float q = path[rollOff].process (path[headBump].process (path[deEmphasis].process (s)));

            const float y = dcCoefficient * dcOutput[c] + (q - dcInput[c]);
            dcInput[c] = q;
            dcOutput[c] = y;

            // Blends inside the oversampled block, so dry and wet share the same oversampling
            // delay.
            x[i] += mix * (y - x[i]);
        }
    }

    const float stored = saturationLevel.load();
    // Raises the stored peak but never lowers it here. The negated test also replaces a stored
    // NaN, which a plain less-than would keep forever.
    if (! (stored >= largest))
        saturationLevel.store (largest);
}

void Tape::resetStates() noexcept
{
    for (auto& path : sections)
        for (auto& section : path)
            section.reset();

    dcInput[0] = dcInput[1] = 0.0f;
    dcOutput[0] = dcOutput[1] = 0.0f;
}
}
