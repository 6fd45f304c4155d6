/*
 * Runs a tape-style saturation at twice the host rate and blends it with the signal that went in.
 * setParameters turns the settings into a saturator and filter coefficients, and process passes
 * the block to runOversampledFrame together with callbacks to resetStates and saturate. transfer
 * and toneDb use the same Saturator::at and sectionDesign as the audio path, so the curves they
 * give follow a change made there. After prepare, setParameters has to run before audio, because
 * prepare designs only the DC blocker for the new rate.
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
    for (auto& path : sections)
        path[dcBlock].coeffs = sectionDesign (dcBlock, oversampledRate, 0, 0.0f, 0.0f);
    // No speed from 0 to 2 equals -1, so the next setParameters designs the other four sections
    // for the new rate even when its settings are the same as before.
    appliedSpeed = -1;
    saturationLevel.reset();

    dry.prepare (roundedLatency (oversampler), frame.maxBlock, sampleRate);
}

void Tape::setParameters (float drivePercent, int speed, float bumpPercent, float highPercent, float mixPercent,
                          int channelMode) noexcept
{
    saturator = Saturator::at (drivePercent);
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

Tape::Saturator Tape::Saturator::at (float drivePercent) noexcept
{
    Saturator s;
    // 0.16 dB per percent: 50 percent gives 8 dB, a factor of about 2.51, and 100 percent gives 16
    // dB, about 6.31.
    s.drive = std::pow (10.0f, 0.16f * drivePercent / 20.0f);
    s.bias = std::max (0.0f, 0.12f * std::min (1.0f, drivePercent * 0.01f));
    s.tanhBias = std::tanh (s.bias);
    // The slope of tanh (bias + x * drive / 4) at x = 0 is (1 - tanhBias^2) * drive / 4, and this
    // is its reciprocal. At 100 percent, 4 / 6.31 / (1 - 0.0143) is about 0.643. A change to the
    // 0.25 in driven needs the matching change to the 4 here.
    s.scale = 4.0f / s.drive / (1.0f - s.tanhBias * s.tanhBias);
    return s;
}

float Tape::transfer (float sample, float drivePercent, float mixPercent) noexcept
{
    const auto s = Saturator::at (drivePercent);
    const float d = s.driven (sample);
    const float shaped = usingExactComputation() ? s.shape<LibraryFunctions> (d) : s.shape<ApproximateFunctions> (d);
    // Even without drive loud samples bend a little: a sample of 1 at 0 percent drive and full mix
    // becomes 4 * tanh (0.25), about 0.98.
    return sample + mixPercent * 0.01f * (shaped - sample);
}

BiquadCoeffs Tape::sectionDesign (int section, double fx, int speed, float bumpPercent, float highPercent) noexcept
{
    // Held to 0 to 2 because it indexes the three-entry speed tables.
    const int i = std::max (0, std::min (2, speed));
    // Keeps the shelf below half of fx; the limit takes over from 3500 Hz only when fx is under
    // about 7143 Hz.
    const double shelf = std::min (0.49 * fx, 3500.0);
    BiquadCoeffs c;
    switch (section)
    {
        // The two shelves have opposite gains, 7 dB up and 7 dB down at 100 percent, so the highs
        // meet the saturator louder and are lowered again after it.
        case preEmphasis: c.make (EqType::highShelf, fx, shelf, 0.6, 0.07 * highPercent); break;
        case deEmphasis: c.make (EqType::highShelf, fx, shelf, 0.6, -0.07 * highPercent); break;
        case headBump: c.make (EqType::bell, fx, headBumpHz[i], 0.9, 0.03 * bumpPercent); break;
        case rollOff: c.make (EqType::highCut, fx, rollOffHz[i], 0.6, 0.0); break;
        default:
            // y = c y[n-1] + x - x[n-1], with a 6 Hz corner.
            c.b1 = -1.0;
            // The feedback factor c is stored negated; at 88200 Hz c is about 0.99957.
            c.a1 = -std::exp (-2.0 * juce::MathConstants<double>::pi * 6.0 / fx);
            break;
    }
    return c;
}

double Tape::toneDb (double frequency, int speed, float bumpPercent, float highPercent, float mixPercent,
                     double sampleRate) noexcept
{
    const double fx = 2.0 * sampleRate;
    // Written this way round so that a NaN rate returns here too.
    if (! (fx > 0.0))
        return 0.0;
    std::complex<double> wet = 1.0;
    // Counts through the section constants, so they must stay consecutive. The saturator is left
    // out since its small-signal slope is 1.
    for (int section = preEmphasis; section <= dcBlock; ++section)
        wet *= sectionDesign (section, fx, speed, bumpPercent, highPercent).response (frequency, fx);
    const double m = mixPercent * 0.01f;
    // The mix is done on complex values, so phase shift in the wet path can cancel against the dry
    // one. The floor of 1e-9 holds the result at -180 dB or above and keeps zero out of the
    // logarithm.
    return 20.0 * std::log10 (std::max (std::abs (1.0 - m + m * wet), 1.0e-9));
}

void Tape::designSections() noexcept
{
    // Coefficients only: the running states carry on.
    for (int s = preEmphasis; s < dcBlock; ++s)
    {
        const auto design = sectionDesign (s, oversampledRate, appliedSpeed, appliedBump, appliedHigh);
        for (auto& path : sections)
            path[s].coeffs = design;
    }
}

void Tape::process (float* left, float* right, int n, bool on) noexcept
{
    runOversampledFrame (oversampler, dry, frame, left, right, n, on, processFirst, processSecond,
                         [this] { resetStates(); }, [this] (juce::dsp::AudioBlock<float>& up) { saturate (up); });
}

void Tape::saturate (juce::dsp::AudioBlock<float>& up) noexcept
{
    // The argument matters only for its type, which selects the set of math functions saturateWith
    // is built with.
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
    const Saturator s = saturator;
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
            // A recursive filter needs its previous output, so this loop goes sample by sample
            // with both paths side by side. The tanh has no memory and can wait for the vector
            // loop below.
            const Float2 d = s.driven (pre.process (Float2 { in[0][i], in[1][i] }));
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
            // The last vector can reach past n, so the lanes after it are zeroed instead of
            // holding leftovers. With eight lanes and n = 13, places 13 to 20 are cleared and the
            // last load reads 8 to 15.
            std::fill (path + n, path + std::min (capacity, n + simd::floatLanes), 0.0f);
            for (int i = 0; i < n; i += simd::floatLanes)
            {
                simd::store (path + i, s.shape<Functions> (simd::load (path + i)));
            }
        }

        after.process (shaped[0], shaped[1], n);

        // The input is still intact because the work was done in shaped, so it serves as the dry
        // side, at the same rate. With mix 0.25, an input of 0.8 and a shaped value of 0.6 give
        // 0.75.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                in[c][i] += mix * (shaped[c][i] - in[c][i]);
    }

    // The pair ran on its own copy of the filter states; without this step the next block would
    // not continue from where this one ended.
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
