/*
 * Drives both paths, bends them towards the ceiling at the oversampled rate and notes how far the
 * driven peaks exceed it. setParameters turns the settings into gains, process hands the block to
 * runOversampledFrame, and that gets clip as its callback for the upsampled samples. prepare has
 * to come first, as it sizes the frame, the oversampler and the dry path. transfer applies the
 * same law to a single sample without touching any member.
 */
#include "processor/modules/Clipper.h"

#include "processor/dsp/ChannelMode.h"
#include "processor/dsp/Decibels.h"
#include "processor/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
void Clipper::prepare (double sampleRate, int newMaxBlock)
{
    // The oversampler and the dry path are sized from frame.maxBlock, so the frame has to be
    // prepared before them.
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
    softness = softnessOf (softnessPercent);
    applyChannelMode (*this, channelMode);
}

// 30 percent gives 0.27 and 100 percent 0.9; the upper limit keeps the knee at a tenth of the
// ceiling or higher.
float Clipper::softnessOf (float softnessPercent) noexcept { return std::max (0.0f, std::min (0.9f, 0.009f * softnessPercent)); }

float Clipper::transfer (float sample, float driveDb, float ceilingDb, float softnessPercent) noexcept
{
    const auto driven = simd::broadcast (sample * decibelsToGain (driveDb));
    const float ceilingGain = decibelsToGain (ceilingDb), soft = softnessOf (softnessPercent);
    return (usingExactComputation() ? clipped<LibraryFunctions> (driven, ceilingGain, soft)
                                    : clipped<ApproximateFunctions> (driven, ceilingGain, soft))[0];
}

void Clipper::process (float* left, float* right, int n, bool on) noexcept
{
    // The empty callback stands where the exciter passes its state reset: the curve has no memory
    // from sample to sample.
    runOversampledFrame (oversampler, dry, frame, left, right, n, on, processFirst, processSecond,
                         [] {}, [this] (juce::dsp::AudioBlock<float>& up) { clip (up); });
}

void Clipper::clip (juce::dsp::AudioBlock<float>& up) noexcept
{
    runKernel ([&] (auto functions) { clipWith<decltype (functions)> (up); });
}

// Eight samples at a time: the linear part and the bend are both computed and the right one
// kept, which is what the bend's branch chose sample by sample.
template <typename Functions>
void Clipper::clipWith (juce::dsp::AudioBlock<float>& up) noexcept
{
    using simd::Float8;
    const int count = (int) up.getNumSamples();
    float largest = 0.0f;

    for (size_t c = 0; c < 2; ++c)
    {
        // The flag only gates the meter; both paths are clipped either way.
        const bool metered = c == 0 ? frame.first : frame.second;
        float* x = up.getChannelPointer (c);
        Float8 largestLanes {};

        const auto clipEight = [&] (float* samples)
        {
            const Float8 v = simd::load (samples) * drive;
            const Float8 r = simd::abs (v) / ceiling;
            largestLanes = r > largestLanes ? r : largestLanes; // a NaN never compares greater

            simd::store (samples, clipped<Functions> (v, ceiling, softness));
        };

        int i = 0;
        for (; i + simd::floatLanes <= count; i += simd::floatLanes)
            clipEight (x + i);
        if (i < count)
        {
            // The last few through a zeroed vector, which neither clips nor raises the meter.
            alignas (32) float rest[simd::floatLanes] {};
            std::copy (x + i, x + count, rest);
            clipEight (rest);
            std::copy (rest, rest + (count - i), x + i);
        }

        if (metered)
            largest = simd::largestLane (largestLanes, largest);
    }

    // A driven peak at twice the ceiling reads about 6 dB; a peak at or under it reads 0, which
    // also keeps silence out of the logarithm.
    const float excess = largest > 1.0f ? 20.0f * std::log10 (largest) : 0.0f;
    overCeilingDb.raise (excess);
}
}
