#include "processor/dsp/HalfBandOversampler.h"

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
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        path.coefficients[(size_t) path.count++] = structure.delayedPath.getObjectPointer (i)->coefficients[0];
    // The split the framework runs with: the direct path the longer by at most one.
    path.directCount = path.count - path.count / 2;
}

using simd::Float2;
using simd::Float4;

// Both paths of both channels side by side: lanes 0 and 1 the direct path (left, right), lanes
// 2 and 3 the delayed one. Stage k of the direct path runs beside stage k of the delayed path;
// a direct path one stage longer runs its last stage on its own. Every lane takes the
// framework's sums in the framework's order.
struct PathLanes
{
    Float4 alphas[HalfBandOversampler::maxCoefficients / 2] {};
    Float4 states[HalfBandOversampler::maxCoefficients / 2] {};
    float lastAlpha = 0.0f;
    Float2 lastState {};
    int shared = 0;
    bool hasLast = false;

    template <typename Path, typename States>
    void take (const Path& path, const States& s) noexcept
    {
        const int direct = path.directCount;
        shared = path.count - direct;
        hasLast = direct > shared;
        for (int k = 0; k < shared; ++k)
        {
            const auto d = (size_t) k, e = (size_t) (direct + k);
            alphas[k] = Float4 { path.coefficients[d], path.coefficients[d], path.coefficients[e], path.coefficients[e] };
            states[k] = Float4 { s[0][d], s[1][d], s[0][e], s[1][e] };
        }
        if (hasLast)
        {
            const auto d = (size_t) (direct - 1);
            lastAlpha = path.coefficients[d];
            lastState = Float2 { s[0][d], s[1][d] };
        }
    }

    template <typename Path, typename States>
    void handBack (const Path& path, States& s) const noexcept
    {
        const int direct = path.directCount;
        // As the framework does after every block.
        const auto put = [&] (int slot, int channel, float x) {
            juce::dsp::util::snapToZero (x);
            s[channel][(size_t) slot] = x;
        };
        for (int k = 0; k < shared; ++k)
            for (int c = 0; c < 2; ++c)
            {
                put (k, c, states[k][c]);
                put (direct + k, c, states[k][2 + c]);
            }
        if (hasLast)
            for (int c = 0; c < 2; ++c)
                put (direct - 1, c, lastState[c]);
    }

    // Returns the direct path's output (left, right); the delayed path's is left in `input`.
    // Shared is the number of paired stages when known in advance (the loop then unrolls and
    // the states stay in registers), -1 to take it from the design.
    template <int Shared = -1, bool HasLast = false>
    Float2 run (Float4& input) noexcept
    {
        const int pairs = Shared >= 0 ? Shared : shared;
        const bool last = Shared >= 0 ? HasLast : hasLast;
        Float4 x = input;
        for (int k = 0; k < pairs; ++k)
        {
            const Float4 output = alphas[k] * x + states[k];
            states[k] = x - alphas[k] * output;
            x = output;
        }
        input = x;

        Float2 direct { x[0], x[1] };
        if (last)
        {
            const Float2 output = lastAlpha * direct + lastState;
            lastState = direct - lastAlpha * output;
            direct = output;
        }
        return direct;
    }
};
}

HalfBandOversampler::HalfBandOversampler (int numStages) : stageCount (juce::jlimit (1, maxStages, numStages))
{
    for (int n = 0; n < stageCount; ++n)
    {
        const float first = n == 0 ? 0.5f : 1.0f;
        fillPath (stages[(size_t) n].up, 0.10f * first, -90.0f + 10.0f * (float) n);
        fillPath (stages[(size_t) n].down, 0.12f * first, -75.0f + 10.0f * (float) n);
    }

    // The framework's own figure for the stages, before its compensation.
    juce::dsp::Oversampling<float> reference (2, (size_t) stageCount,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();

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
        samples *= 2;
        stages[(size_t) n].buffer.setSize (2, (int) samples, false, false, true);
    }
    ready = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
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

namespace
{
template <int Shared, bool HasLast>
void upsample (PathLanes& lanes, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        Float4 x { inL[i], inR[i], inL[i], inR[i] };
        const Float2 even = lanes.run<Shared, HasLast> (x);
        outL[2 * i] = even[0];
        outR[2 * i] = even[1];
        outL[2 * i + 1] = x[2];
        outR[2 * i + 1] = x[3];
    }
}

template <int Shared, bool HasLast>
Float2 downsample (PathLanes& lanes, Float2 delayed, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        Float4 x { inL[2 * i], inR[2 * i], inL[2 * i + 1], inR[2 * i + 1] };
        const Float2 direct = lanes.run<Shared, HasLast> (x);
        const Float2 y = (delayed + direct) * 0.5f;
        outL[i] = y[0];
        outR[i] = y[1];
        delayed = Float2 { x[2], x[3] };
    }
    return delayed;
}
}

// The layouts the maximum-quality designs give have their own loops.
void HalfBandOversampler::upStage (Stage& stage, const float* inL, const float* inR, int n) noexcept
{
    PathLanes lanes;
    lanes.take (stage.up, stage.upStates);

    float* outL = stage.buffer.getWritePointer (0);
    float* outR = stage.buffer.getWritePointer (1);
    auto kernel = [&]
    {
        if (lanes.shared == 3 && lanes.hasLast)
            upsample<3, true> (lanes, inL, inR, outL, outR, n);
        else if (lanes.shared == 2 && lanes.hasLast)
            upsample<2, true> (lanes, inL, inR, outL, outR, n);
        else
            upsample<-1, false> (lanes, inL, inR, outL, outR, n);
    };
    simd::run (kernel);

    lanes.handBack (stage.up, stage.upStates);
}

void HalfBandOversampler::downStage (Stage& stage, float* outL, float* outR, int n) noexcept
{
    PathLanes lanes;
    lanes.take (stage.down, stage.downStates);
    Float2 delayed { stage.downDelay[0], stage.downDelay[1] };

    const float* inL = stage.buffer.getReadPointer (0);
    const float* inR = stage.buffer.getReadPointer (1);
    auto kernel = [&]
    {
        if (lanes.shared == 3 && ! lanes.hasLast)
            delayed = downsample<3, false> (lanes, delayed, inL, inR, outL, outR, n);
        else if (lanes.shared == 2 && ! lanes.hasLast)
            delayed = downsample<2, false> (lanes, delayed, inL, inR, outL, outR, n);
        else
            delayed = downsample<-1, false> (lanes, delayed, inL, inR, outL, outR, n);
    };
    simd::run (kernel);

    lanes.handBack (stage.down, stage.downStates);
    stage.downDelay[0] = delayed[0];
    stage.downDelay[1] = delayed[1];
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
{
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
    return juce::dsp::AudioBlock<float> (top).getSubBlock (0, (size_t) n * 2);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! ready)
        return;

    const int n = (int) block.getNumSamples();
    for (int s = stageCount - 1; s > 0; --s)
    {
        auto& below = stages[(size_t) s - 1].buffer;
        downStage (stages[(size_t) s], below.getWritePointer (0), below.getWritePointer (1), n << s);
    }

    float* outL = block.getChannelPointer (0);
    float* outR = block.getChannelPointer (1);
    downStage (stages[0], outL, outR, n);

    if (! (fractionalDelay > 0.0f))
        return;

    // The framework's Thiran all-pass that rounds the latency up to a whole sample.
    Float2 previousInput { thiranInput[0], thiranInput[1] }, previousOutput { thiranOutput[0], thiranOutput[1] };
    for (int i = 0; i < n; ++i)
    {
        const Float2 x { outL[i], outR[i] };
        const Float2 y = previousInput + thiranAlpha * (x - previousOutput);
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
