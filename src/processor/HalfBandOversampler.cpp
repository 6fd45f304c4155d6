/*
 * Raises a stereo block to a multiple of its rate and brings it back, through a chain of stages
 * that each double or halve it with two all-pass paths. The constructor designs the filters and
 * the correcting delay, and initProcessing must then size the stage buffers before audio can flow.
 * processSamplesUp fills those buffers from the lowest stage to the highest and returns a view of
 * the top one. processSamplesDown reads the same buffers from the top down, so the caller edits
 * the view between the two calls. Filter states stay in each stage from block to block.
 */
#include "processor/HalfBandOversampler.h"

#include <cmath>

namespace xelo
{
namespace
{
using Design = juce::dsp::FilterDesign<float>;

// The framework's stage layout: the direct path's coefficients, then the delayed path's
// without its leading delay.
template <typename Path>
void fillPath (Path& path, float transitionWidth, float stopbandDb)
{
    auto structure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    path.count = 0;
    for (int i = 0; i < structure.directPath.size(); ++i)
        path.coefficients[(size_t) path.count++] = structure.directPath.getObjectPointer (i)->coefficients[0];
    // Splits the one array between the paths: with 3 direct and 2 delayed coefficients, indices 0
    // to 2 are direct and 3 to 4 delayed.
    path.directCount = path.count;
    // Element 0 is left out because the stages supply that delay themselves: upStage by writing
    // this path to the odd samples, downStage by holding its output for one pass.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        path.coefficients[(size_t) path.count++] = structure.delayedPath.getObjectPointer (i)->coefficients[0];
}

using FloatPair = float __attribute__ ((vector_size (8)));

// A cascade of first-order all-pass sections on both channels, in the framework's order of sums.
FloatPair allPass (const float* coefficients, FloatPair* states, int first, int last, FloatPair input) noexcept
{
    for (int k = first; k < last; ++k)
    {
        // With alpha 0.5, a zero state and an input of 1, the output is 0.5 and the state becomes
        // 1 - 0.25 = 0.75, which is what comes out next if the following input is 0.
        const float alpha = coefficients[k];
        const FloatPair output = alpha * input + states[k];
        states[k] = input - alpha * output;
        input = output;
    }
    return input;
}

template <typename States>
void loadStates (FloatPair* pairs, const States& states, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        pairs[k] = FloatPair { states[0][(size_t) k], states[1][(size_t) k] };
}

template <typename States>
void storeStates (const FloatPair* pairs, States& states, int count) noexcept
{
    // As the framework does after every block.
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 2; ++c)
        {
            // A vector element cannot bind to the float reference that snapToZero takes, hence the
            // copy.
            float x = pairs[k][c];
            juce::dsp::util::snapToZero (x);
            states[c][(size_t) k] = x;
        }
}
}

HalfBandOversampler::HalfBandOversampler (int numStages) : stageCount (juce::jlimit (1, maxStages, numStages))
{
    for (int n = 0; n < stageCount; ++n)
    {
        // The first stage gets half the transition width because the signal there reaches closest
        // to the filter's edge. Going up, stage 0 is designed with 0.05 and -90 dB, stage 1 with
        // 0.10 and -80 dB.
        const float first = n == 0 ? 0.5f : 1.0f;
        fillPath (stages[(size_t) n].up, 0.10f * first, -90.0f + 10.0f * (float) n);
        fillPath (stages[(size_t) n].down, 0.12f * first, -75.0f + 10.0f * (float) n);
    }

    // The framework's own figure for the stages, before its compensation.
    juce::dsp::Oversampling<float> reference (2, (size_t) stageCount,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();

    // The delay that completes the latency to a whole number: 3.3 samples need 0.7. An amount
    // below 0.618 gets one more sample, so 3.7 needs 1.3 and ends at 5. A latency that is already
    // whole gives 1, which becomes 0 and switches the correction off.
    fractionalDelay = 1.0f - (latency - std::floor (latency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    thiranAlpha = (1.0f - fractionalDelay) / (1.0f + fractionalDelay);
}

void HalfBandOversampler::initProcessing (size_t maxBlock)
{
    size_t samples = maxBlock;
    for (int n = 0; n < stageCount; ++n)
    {
        // Each buffer holds its stage's output, so a maxBlock of 512 gives 1024, then 2048
        // samples. The stages write without a bounds check, so a block must never be longer than
        // maxBlock.
        samples *= 2;
        stages[(size_t) n].buffer.setSize (2, (int) samples, false, false, true);
    }
    ready = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    // Clears the signal memory only; coefficients and the delay design stay valid.
    for (auto& stage : stages)
    {
        for (int c = 0; c < 2; ++c)
        {
            stage.upStates[c].fill (0.0f);
            stage.downStates[c].fill (0.0f);
            stage.downDelay[c] = 0.0f;
        }
        stage.buffer.clear();
    }
    for (int c = 0; c < 2; ++c)
        thiranInput[c] = thiranOutput[c] = 0.0f;
}

// Turns n samples into 2n: both paths filter the same input, the direct one giving the even
// outputs and the delayed one the odd. Each path passes a steady level unchanged, so no make-up
// gain is needed.
void HalfBandOversampler::upStage (Stage& stage, const float* inL, const float* inR, int n) noexcept
{
    const auto& path = stage.up;
    FloatPair states[maxCoefficients];
    loadStates (states, stage.upStates, path.count);

    float* outL = stage.buffer.getWritePointer (0);
    float* outR = stage.buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        const FloatPair x { inL[i], inR[i] };
        const FloatPair even = allPass (path.coefficients.data(), states, 0, path.directCount, x);
        const FloatPair odd = allPass (path.coefficients.data(), states, path.directCount, path.count, x);
        outL[2 * i] = even[0];
        outR[2 * i] = even[1];
        outL[2 * i + 1] = odd[0];
        outR[2 * i + 1] = odd[1];
    }

    storeStates (states, stage.upStates, path.count);
}

void HalfBandOversampler::downStage (Stage& stage, float* outL, float* outR, int n) noexcept
{
    const auto& path = stage.down;
    FloatPair states[maxCoefficients];
    loadStates (states, stage.downStates, path.count);
    // The odd path's last output from the previous block, so that the first sample of this block
    // joins on without a gap.
    FloatPair delayed { stage.downDelay[0], stage.downDelay[1] };

    const float* inL = stage.buffer.getReadPointer (0);
    const float* inR = stage.buffer.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        const FloatPair direct = allPass (path.coefficients.data(), states, 0, path.directCount,
                                          FloatPair { inL[2 * i], inR[2 * i] });
        const FloatPair other = allPass (path.coefficients.data(), states, path.directCount, path.count,
                                         FloatPair { inL[2 * i + 1], inR[2 * i + 1] });
        // The half keeps the level: once settled, a constant 1 gives (1 + 1) * 0.5 = 1.
        const FloatPair y = (delayed + direct) * 0.5f;
        outL[i] = y[0];
        outR[i] = y[1];
        delayed = other;
    }

    storeStates (states, stage.downStates, path.count);
    stage.downDelay[0] = delayed[0];
    stage.downDelay[1] = delayed[1];
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Without buffers there is nothing to fill, so the caller gets an empty block and must cope
    // with it.
    if (! ready)
        return {};

    auto n = (int) block.getNumSamples();
    upStage (stages[0], block.getChannelPointer (0), block.getChannelPointer (1), n);
    for (int s = 1; s < stageCount; ++s)
    {
        const auto& below = stages[(size_t) s - 1].buffer;
        n *= 2;
        upStage (stages[(size_t) s], below.getReadPointer (0), below.getReadPointer (1), n);
    }

    auto& top = stages[(size_t) stageCount - 1].buffer;
    // n is the input length of the last stage, so its output is twice that: 128 samples through
    // two stages leave n at 256 and a view of 512.
    return juce::dsp::AudioBlock<float> (top).getSubBlock (0, (size_t) n * 2);
}

// The block is only the destination, at the base rate; the input is whatever the top stage buffer
// now holds.
void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! ready)
        return;

    const int n = (int) block.getNumSamples();
    for (int s = stageCount - 1; s > 0; --s)
    {
        auto& below = stages[(size_t) s - 1].buffer;
        // The last argument is the output length. With two stages and n = 128, stage 1 reads 512
        // samples and writes 256 over the buffer of stage 0, whose upsampled content is no longer
        // needed.
        downStage (stages[(size_t) s], below.getWritePointer (0), below.getWritePointer (1), n << s);
    }

    float* outL = block.getChannelPointer (0);
    float* outR = block.getChannelPointer (1);
    downStage (stages[0], outL, outR, n);

    if (! (fractionalDelay > 0.0f))
        return;

    // The framework's Thiran all-pass that rounds the latency up to a whole sample.
    FloatPair previousInput { thiranInput[0], thiranInput[1] }, previousOutput { thiranOutput[0], thiranOutput[1] };
    for (int i = 0; i < n; ++i)
    {
        const FloatPair x { outL[i], outR[i] };
        const FloatPair y = previousInput + thiranAlpha * (x - previousOutput);
        previousInput = x;
        previousOutput = y;
        outL[i] = y[0];
        outR[i] = y[1];
    }
    for (int c = 0; c < 2; ++c)
    {
        thiranInput[c] = previousInput[c];
        thiranOutput[c] = previousOutput[c];
    }
}
}
