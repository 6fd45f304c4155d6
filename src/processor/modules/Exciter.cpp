/*
 * Splits both paths into three bands at twice the sample rate, bends each band through its curve,
 * sums them and removes DC. setParameters stores amounts, drives and curves; process derives blend
 * and undrive from them, then has runOversampledFrame call back into processUp. The crossover and
 * the DC blockers carry state from block to block, and resetStates clears both. transfer bends a
 * single band sample, with neither crossover nor DC blocker.
 */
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

    // The crossover and the DC blockers run on the upsampled block, so they are designed for its
    // rate: 96 kHz for a 48 kHz input.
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
        amount[b] = amountPercent[b] * 0.01f;
        drive[b] = driveOf (amountPercent[b]);
        // Stored unchecked: shape takes any index other than 0, 1 and 2 as its last curve.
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
                             const int count = (int) up.getNumSamples();
                             // Both lambda arguments matter only by their type: function set and
                             // glide variant are settled here, outside the sample loops of
                             // processUp.
                             runKernel ([&] (auto functions)
                                        {
                                            crossover.withGlide ([&] (auto glide)
                                                                 { processUp<decltype (functions), decltype (glide)> (x0, x1, count); });
                                        });
                         });
}

float Exciter::shape (int curveIndex, float h) noexcept
{
    return usingExactComputation() ? shape<LibraryFunctions> (curveIndex, h) : shape<ApproximateFunctions> (curveIndex, h);
}

// 100 percent gives 10^0.6, about 3.98 or 12 dB, and 50 percent about 2 or 6 dB; zero gives 1, so
// undrive is 1 as well.
float Exciter::driveOf (float amountPercent) noexcept { return std::pow (10.0f, 0.12f * amountPercent / 20.0f); }

float Exciter::transfer (int curveIndex, float sample, float amountPercent, float mixPercent) noexcept
{
    // The block's figures as setParameters and process form them.
    const float d = driveOf (amountPercent), undo = 1.0f / d, blended = amountPercent * 0.01f * (mixPercent * 0.01f);
    return usingExactComputation() ? bend<LibraryFunctions> (curveIndex, sample, d, undo, blended)
                                   : bend<ApproximateFunctions> (curveIndex, sample, d, undo, blended);
}

// Each band through its curve a vector of samples at a time; only the DC blockers run sample
// by sample.
template <typename Functions, typename Glide>
void Exciter::processUp (float* first, float* second, int n) noexcept
{
    using simd::Float8;
    constexpr int capacity = Crossover3::Bands::capacity;
    Crossover3::Lanes lanes (crossover);
    Crossover3::Bands split;
    const bool shaped[2] { frame.first, frame.second };
    float* const paths[2] { first, second };

    for (int start = 0; start < n; start += capacity)
    {
        const int count = std::min (n - start, capacity);
        lanes.split (first + start, second + start, count, split, Glide {});

        for (int c = 0; c < 2; ++c)
        {
            // A path left unshaped skips the curves but is still split, summed and freed of DC, so
            // it passes the same filters as a shaped one.
            if (! shaped[c])
                continue;

            for (int b = 0; b < 3; ++b)
            {
                if (! (amount[b] > 0.0f))
                    continue;

                float* band = split.bands[b][c];
                // Steps by whole vectors: with 20 samples the third covers 16 to 23, so the band
                // buffers need room for a full last vector. The sum below stops at count.
                for (int i = 0; i < count; i += simd::floatLanes)
                {
                    simd::store (band + i, bend<Functions> (curve[b], simd::load (band + i), drive[b], undrive[b], blend[b]));
                }
            }
        }

        // Both blockers side by side, so that neither waits on its own last step.
        const auto& [low, mid, high] = split.bands;
        // Curve 1 bends the negative half sooner, which gives even a symmetrical wave an offset;
        // one blocker per path takes it out of the summed bands.
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 2; ++c)
                paths[c][start + i] = dcBlockers[c].process (low[c][i] + mid[c][i] + high[c][i]);
    }
}

void Exciter::resetStates() noexcept
{
    crossover.reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();
}
}
