/*
 * Drives both paths through a biased tanh curve at twice the sample rate, with treble raised
 * before it and lowered after it, so high frequencies saturate sooner. Once per block,
 * setParameters turns percentages into factors and redesigns the filters if needed; process then
 * gives the oversampling helper resetStates and saturate as callbacks. The filter states in
 * sections carry on between blocks. prepare has to come first, because the designs depend on the
 * rate it stores.
 */
#include "processor/modules/Tape.h"

#include "processor/dsp/ChannelMode.h"
#include "processor/dsp/FastMath.h"
#include "processor/dsp/SectionChain.h"

#include <algorithm>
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
    // y = c y[n-1] + x - x[n-1], with a 6 Hz corner.
    BiquadCoeffs dc;
    // The feedback term is stored with its sign flipped: at 88200 Hz, c is about 0.99957 and a1
    // about -0.99957.
    dc.b0 = 1.0;
    dc.b1 = -1.0;
    dc.a1 = -std::exp (-2.0 * juce::MathConstants<double>::pi * 6.0 / oversampledRate);
    for (auto& path : sections)
        path[dcBlock].coeffs = dc;
    // Forces a redesign at the next setParameters even when its values are unchanged, since the
    // old coefficients belong to the old rate.
    appliedSpeed = -1;
    saturationLevel.reset();

    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Tape::setParameters (float drivePercent, int speed, float bumpPercent, float highPercent, float mixPercent,
                          int channelMode) noexcept
{
    // Each percent adds 0.16 dB of drive: 50 gives 8 dB, a factor of 2.51, and 100 gives 16 dB, a
    // factor of 6.31.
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
    // An out-of-range speed uses the nearest table entry instead of reading outside the arrays.
    const int i = std::max (0, std::min (2, appliedSpeed));
    const double shelf = std::min (0.49 * fx, 3500.0);

    // Coefficients only: the running states carry on.
    BiquadCoeffs designs[4];
    // Same corner and width with opposite gains, +7 and -7 dB at 100 percent, so the shelves
    // cancel while the saturator stays linear and leave loud treble softened.
    designs[preEmphasis].make (EqType::highShelf, fx, shelf, 0.6, 0.07 * appliedHigh);
    designs[deEmphasis].make (EqType::highShelf, fx, shelf, 0.6, -0.07 * appliedHigh);
    designs[headBump].make (EqType::bell, fx, headBumpHz[i], 0.9, 0.03 * appliedBump);
    designs[rollOff].make (EqType::highCut, fx, rollOffHz[i], 0.6, 0.0);

    // Stops at 4 so that section 4, the DC blocker, keeps the coefficients from prepare.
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
    runKernel ([&] (auto functions) { saturateWith<decltype (functions)> (up); });
}

// In runs of samples: the pre-emphasis, then the saturator a vector of samples at a time, then
// the de-emphasis, head bump, roll-off and DC blocker as one wavefront, then the mix.
template <typename Functions>
void Tape::saturateWith (juce::dsp::AudioBlock<float>& up) noexcept
{
    using simd::Float2;
    using simd::Float8;
    constexpr int capacity = 64;
    const float k = drive;
    // Subtracting this makes silence map to zero despite the bias. The slope of tanh at the bias
    // is 1 - tanhBias², which scale divides out together with the k / 4 applied to the input. At
    // full drive, k = 6.31 and bias = 0.12 give a scale of about 0.643.
    const float tanhBias = std::tanh (bias);
    // Keeps the curve's slope at 1 for small signals.
    const float scale = 4.0f / k / (1.0f - tanhBias * tanhBias);
    const int count = (int) up.getNumSamples();
    float* x0 = up.getChannelPointer (0);
    float* x1 = up.getChannelPointer (1);
    // Only a path that is heard shows on the meter.
    const bool metered[2] { frame.first, frame.second };
    float largest = 0.0f;

    BiquadPair pre;
    pre.take (sections[0][preEmphasis], sections[1][preEmphasis]);
    BiquadSection* const afterFirst[4] { &sections[0][deEmphasis], &sections[0][headBump], &sections[0][rollOff],
                                         &sections[0][dcBlock] };
    BiquadSection* const afterSecond[4] { &sections[1][deEmphasis], &sections[1][headBump], &sections[1][rollOff],
                                          &sections[1][dcBlock] };
    SectionChain<4> after (afterFirst, afterSecond, 4);

    alignas (32) float shaped[2][capacity];
    for (int start = 0; start < count; start += capacity)
    {
        const int n = std::min (count - start, capacity);
        float* const in[2] { x0 + start, x1 + start };

        for (int i = 0; i < n; ++i)
        {
            const Float2 d = pre.process (Float2 { in[0][i], in[1][i] }) * k * 0.25f;
            for (int c = 0; c < 2; ++c)
            {
                const float magnitude = std::abs (d[c]);
                if (metered[c] && magnitude > largest) // a NaN never compares greater
                    largest = magnitude;
                shaped[c][i] = d[c];
            }
        }

        for (auto& path : shaped)
        {
            // The last vector may reach past n, where shaped holds nothing valid yet. With n = 10
            // and eight lanes the loop reads up to index 15, so those places need zeros.
            std::fill (path + n, path + std::min (capacity, n + simd::floatLanes), 0.0f);
            for (int i = 0; i < n; i += simd::floatLanes)
            {
                const Float8 d = simd::load (path + i);
                simd::store (path + i, (Functions::tanh (bias + d) - tanhBias) * scale);
            }
        }

        after.process (shaped[0], shaped[1], n);

        // The input is still untouched here because the pre-emphasis wrote to shaped, so dry and
        // wet line up sample by sample. A mix of 0 leaves the input as it was.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                in[c][i] += mix * (shaped[c][i] - in[c][i]);
    }

    // Without this the next block would restart the pre-emphasis from stale states and click.
    pre.handBack (sections[0][preEmphasis], sections[1][preEmphasis]);

    saturationLevel.raise (largest);
}

void Tape::resetStates() noexcept
{
    for (auto& path : sections)
        for (auto& section : path)
            section.reset();
}
}
