/*
 * Upsamples stereo audio by chains of 2x half-band all-pass stages and brings it back down,
 * keeping the filter states in vector lanes while a loop runs. Going up, each stage reads the
 * buffer of the one below and fills its own; the caller edits the top buffer in place, and the way
 * down reads it and ends in the caller's block. Filter states live in the stages between calls:
 * each run copies them into lanes, loops, then hands them back. Chunks must therefore pass in time
 * order, up before down. Buffers are sized by initProcessing, and the public block calls do
 * nothing before it.
 */
#include "processor/dsp/HalfBandOversampler.h"

#include <algorithm>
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
    // The design allocates its structure, so this belongs in construction and not in processing.
    auto structure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    path.count = 0;
    for (int i = 0; i < structure.directPath.size(); ++i)
        path.coefficients[(size_t) path.count++] = structure.directPath.getObjectPointer (i)->coefficients[0];
    // Starts at 1 because entry 0 is the pure delay, which downStep reproduces with its one-sample
    // `delayed` value.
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
    // Half of maxCoefficients is enough: a full path of 16 splits 8 and 8, so at most 8 pairs
    // form.
    Float4 alphas[HalfBandOversampler::maxCoefficients / 2] {};
    Float4 states[HalfBandOversampler::maxCoefficients / 2] {};
    float lastAlpha = 0.0f;
    Float2 lastState {};
    int shared = 0;
    bool hasLast = false;

    template <typename Path, typename States>
    void take (const Path& path, const States& s) noexcept
    {
        // With 7 coefficients, direct is 4 and shared is 3: slots 0 to 2 pair with slots 4 to 6,
        // and slot 3 becomes the last stage. With 6, slots 0 to 2 pair with 3 to 5 and no stage is
        // left over.
        const int direct = path.directCount;
        shared = path.count - direct;
        hasLast = direct > shared;
        for (int k = 0; k < shared; ++k)
        {
            const auto d = (size_t) k, e = (size_t) (direct + k);
            // Coefficients are doubled because left and right use the same filter; only the states
            // differ by channel.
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
        // Must mirror the slot mapping of take, or a state would return to another stage's filter
        // on the next run.
        const int direct = path.directCount;
        // As the framework does after every block.
        const auto put = [&] (int slot, int channel, float x) {
            // Snaps the local copy, so tiny decaying states reach the stage as zero while the
            // lanes stay as they were.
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
        // With a fixed Shared the bound is a compile-time constant; the caller must have checked
        // that it equals the loaded design.
        const int pairs = Shared >= 0 ? Shared : shared;
        const bool last = Shared >= 0 ? HasLast : hasLast;
        Float4 x = input;
        for (int k = 0; k < pairs; ++k)
        {
            // A first-order all-pass with one state: y = a * x + s, then s = x - a * y. The new
            // state needs this output, so the order of the two lines matters, and each sample
            // waits on the one before.
            const Float4 output = alphas[k] * x + states[k];
            states[k] = x - alphas[k] * output;
            x = output;
        }
        // Stored before the extra direct stage, which must not touch lanes 2 and 3.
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

// The stage count is clamped, so 0 gives 2x and anything above maxStages gives 4x.
HalfBandOversampler::HalfBandOversampler (int numStages) : stageCount (juce::jlimit (1, maxStages, numStages))
{
    for (int n = 0; n < stageCount; ++n)
    {
        // The first stage gets half the transition width, as it works closest to the audible band:
        // going up, 0.05 at -90 dB for stage 0 and 0.10 at -80 dB for stage 1. These numbers have
        // to match the framework's for its latency figure below to hold.
        const float first = n == 0 ? 0.5f : 1.0f;
        fillPath (stages[(size_t) n].up, 0.10f * first, -90.0f + 10.0f * (float) n);
        fillPath (stages[(size_t) n].down, 0.12f * first, -75.0f + 10.0f * (float) n);
    }

    // The framework's own figure for the stages, before its compensation.
    juce::dsp::Oversampling<float> reference (2, (size_t) stageCount,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();

    // The delay that makes the total whole. A latency of 3.25 gives 0.75 and a total of 4; 3.7
    // gives 0.3, which is raised to 1.3 for a total of 5. A latency already whole gives 1 and
    // becomes 0, which turns the all-pass off.
    fractionalDelay = 1.0f - (latency - std::floor (latency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    // First-order Thiran coefficient: a delay of 0.75 gives 0.25 / 1.75, about 0.143. At delay 0
    // it is 1, but the all-pass is then not run.
    thiranAlpha = (1.0f - fractionalDelay) / (1.0f + fractionalDelay);
}

void HalfBandOversampler::initProcessing (size_t maxBlock)
{
    size_t samples = maxBlock;
    for (int n = 0; n < stageCount; ++n)
    {
        // Each stage holds twice the samples of the one below: a maxBlock of 512 needs 1024, then
        // 2048.
        samples *= 2;
        stages[(size_t) n].buffer.setSize (2, (int) samples, false, false, true);
    }
    // Also switches getLatencyInSamples to the figure that includes the fractional delay.
    ready = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    // Clears history only; the coefficients and buffer sizes stay, so processing can go on at
    // once.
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
// An empty tag that carries the stage counts as a type, so a generic lambda can pass them on as
// template arguments. Shared of -1 means the counts are read from the lanes, and HasLast is then
// ignored.
template <int Shared, bool HasLast>
struct Layout
{
    static constexpr int shared = Shared;
    static constexpr bool hasLast = HasLast;
};

// The layouts the maximum-quality designs give have their own loops, with the states in registers.
template <typename Body>
void withUpLayout (const PathLanes& lanes, Body&& body) noexcept
{
    // Tested once per run, outside the sample loop. A design that fits neither fixed layout still
    // runs correctly through the general one.
    if (lanes.shared == 3 && lanes.hasLast)
        body (Layout<3, true> {});
    else if (lanes.shared == 2 && lanes.hasLast)
        body (Layout<2, true> {});
    else
        body (Layout<-1, false> {});
}

template <typename Body>
void withDownLayout (const PathLanes& lanes, Body&& body) noexcept
{
    if (lanes.shared == 3 && ! lanes.hasLast)
        body (Layout<3, false> {});
    else if (lanes.shared == 2 && ! lanes.hasLast)
        body (Layout<2, false> {});
    else
        body (Layout<-1, false> {});
}

template <typename L>
inline void upStep (PathLanes& lanes, const HalfBandOversampler::Run& run, int i) noexcept
{
    // Both paths take the same input sample, and each yields one of the two output samples: the
    // direct path the even one, the delayed path the odd one.
    Float4 x { run.inL[i], run.inR[i], run.inL[i], run.inR[i] };
    const Float2 even = lanes.run<L::shared, L::hasLast> (x);
    run.outL[2 * i] = even[0];
    run.outR[2 * i] = even[1];
    run.outL[2 * i + 1] = x[2];
    run.outR[2 * i + 1] = x[3];
}

// The down-sampling of one stage and, after the last stage, the framework's Thiran all-pass that
// rounds the latency up to a whole sample, in the same loop.
struct DownLanes
{
    PathLanes lanes;
    // The delayed path's output from the previous pair of samples, left and right; it must survive
    // from run to run.
    Float2 delayed;
    bool thiran = false;
    float thiranAlpha = 0.0f;
    Float2 thiranInput {}, thiranOutput {};
};

template <typename L, bool Thiran>
inline void downStep (DownLanes& d, const HalfBandOversampler::Run& run, int i) noexcept
{
    // Splits a pair of input samples: the even one feeds the direct path, the odd one the delayed
    // path.
    Float4 x { run.inL[2 * i], run.inR[2 * i], run.inL[2 * i + 1], run.inR[2 * i + 1] };
    const Float2 direct = d.lanes.run<L::shared, L::hasLast> (x);
    // Averages the direct output with the delayed path's output of the pair before. The stored
    // value is replaced only afterwards, or the path would lose its one-sample delay.
    Float2 y = (d.delayed + direct) * 0.5f;
    d.delayed = Float2 { x[2], x[3] };
    if constexpr (Thiran)
    {
        // An all-pass in the form y[i] = x[i-1] + a * (x[i] - y[i-1]), so both the previous input
        // and output are kept.
        const Float2 delayed = d.thiranInput + d.thiranAlpha * (y - d.thiranOutput);
        d.thiranInput = y;
        d.thiranOutput = delayed;
        y = delayed;
    }
    run.outL[i] = y[0];
    run.outR[i] = y[1];
}

// Settles the layout and the all-pass once, then gives the body a step whose type already fixes
// both, leaving no such test for each sample.
template <typename Body>
void withDownSteps (const DownLanes& d, Body&& body) noexcept
{
    withDownLayout (d.lanes, [&] (auto layout) {
        if (d.thiran)
            body ([] (DownLanes& lanes, const HalfBandOversampler::Run& run, int i) { downStep<decltype (layout), true> (lanes, run, i); });
        else
            body ([] (DownLanes& lanes, const HalfBandOversampler::Run& run, int i) { downStep<decltype (layout), false> (lanes, run, i); });
    });
}

// Copies state only; the stage stays unchanged until handBackDown, which must follow the loop.
template <typename Stage>
DownLanes takeDown (const Stage& stage, bool thiran, float alpha, const float (&input)[2], const float (&output)[2]) noexcept
{
    DownLanes d;
    d.lanes.take (stage.down, stage.downStates);
    d.delayed = Float2 { stage.downDelay[0], stage.downDelay[1] };
    d.thiran = thiran;
    d.thiranAlpha = alpha;
    d.thiranInput = Float2 { input[0], input[1] };
    d.thiranOutput = Float2 { output[0], output[1] };
    return d;
}

template <typename Stage>
void handBackDown (const DownLanes& d, Stage& stage, float (&input)[2], float (&output)[2]) noexcept
{
    d.lanes.handBack (stage.down, stage.downStates);
    for (int c = 0; c < 2; ++c)
    {
        stage.downDelay[c] = d.delayed[c];
        // The Thiran memory is shared by the whole object, so a run without the all-pass, such as
        // stage 1's, leaves it untouched.
        if (d.thiran)
        {
            input[c] = d.thiranInput[c];
            output[c] = d.thiranOutput[c];
        }
    }
}
}

void HalfBandOversampler::upStage (Stage& stage, const Run& run) noexcept
{
    PathLanes lanes;
    lanes.take (stage.up, stage.upStates);
    auto kernel = [&]
    {
        withUpLayout (lanes, [&] (auto layout) {
            for (int i = 0; i < run.n; ++i)
                upStep<decltype (layout)> (lanes, run, i);
        });
    };
    simd::run (kernel);
    // Comes after the loop, so the snapping to zero happens once per run and not per sample.
    lanes.handBack (stage.up, stage.upStates);
}

void HalfBandOversampler::downStage (int s, const Run& run) noexcept
{
    // Stage 0 is the last on the way down and its output is at the base rate, where the fractional
    // delay is measured.
    auto down = takeDown (stages[(size_t) s], s == 0 && fractionalDelay > 0.0f, thiranAlpha, thiranInput, thiranOutput);
    auto kernel = [&]
    {
        withDownSteps (down, [&] (auto step) {
            for (int i = 0; i < run.n; ++i)
                step (down, run, i);
        });
    };
    simd::run (kernel);
    handBackDown (down, stages[(size_t) s], thiranInput, thiranOutput);
}

// One loop for both: each filter waits on its own chain of sums, so the two chains overlap.
void HalfBandOversampler::upAndDownStage (int s, const Run& up, const Run& down) noexcept
{
    auto& stage = stages[(size_t) s];
    PathLanes upLanes;
    upLanes.take (stage.up, stage.upStates);
    auto downLanes = takeDown (stage, s == 0 && fractionalDelay > 0.0f, thiranAlpha, thiranInput, thiranOutput);
    // The runs can differ in length. For a block of 100 at 4x, the top stage goes up with 36 << 1
    // = 72 steps while the earlier chunk comes down with 128: 72 are shared and 56 follow alone.
    const int both = std::min (up.n, down.n);
    auto kernel = [&]
    {
        withUpLayout (upLanes, [&] (auto upLayout) {
            withDownSteps (downLanes, [&] (auto step) {
                using U = decltype (upLayout);
                for (int i = 0; i < both; ++i)
                {
                    upStep<U> (upLanes, up, i);
                    step (downLanes, down, i);
                }
                // At most one of these two loops has work left. Up and down keep separate states,
                // so interleaving them does not change either result.
                for (int i = both; i < up.n; ++i)
                    upStep<U> (upLanes, up, i);
                for (int i = both; i < down.n; ++i)
                    step (downLanes, down, i);
            });
        });
    };
    simd::run (kernel);
    upLanes.handBack (stage.up, stage.upStates);
    handBackDown (downLanes, stage, thiranInput, thiranOutput);
}

// Stage s of the samples from `offset` on: its input and output in the stage buffers, which hold
// a block's samples at the same places as the block itself.
HalfBandOversampler::Run HalfBandOversampler::upRun (int s, const float* left, const float* right, int offset, int n) noexcept
{
    auto& out = stages[(size_t) s].buffer;
    // For offset 64, stage 1 writes from 256 and reads stage 0 from 128. `left` and `right`
    // already point at the chunk, so stage 0 adds no offset to its input.
    const int o = offset << (s + 1);
    Run run { left, right, out.getWritePointer (0) + o, out.getWritePointer (1) + o, n << s };
    if (s > 0)
    {
        const auto& in = stages[(size_t) s - 1].buffer;
        run.inL = in.getReadPointer (0) + (offset << s);
        run.inR = in.getReadPointer (1) + (offset << s);
    }
    return run;
}

HalfBandOversampler::Run HalfBandOversampler::downRun (int s, float* left, float* right, int offset, int n) noexcept
{
    const auto& in = stages[(size_t) s].buffer;
    const int i = offset << (s + 1);
    // Here n << s counts output samples; downStep reads two inputs for each.
    Run run { in.getReadPointer (0) + i, in.getReadPointer (1) + i, left, right, n << s };
    if (s > 0)
    {
        auto& out = stages[(size_t) s - 1].buffer;
        run.outL = out.getWritePointer (0) + (offset << s);
        run.outR = out.getWritePointer (1) + (offset << s);
    }
    return run;
}

juce::dsp::AudioBlock<float> HalfBandOversampler::topBlock (int offset, int n) noexcept
{
    // A view into the top buffer and not a copy: what the caller writes there is what the way down
    // reads.
    auto& top = stages[(size_t) stageCount - 1].buffer;
    return juce::dsp::AudioBlock<float> (top).getSubBlock ((size_t) offset << stageCount, (size_t) n << stageCount);
}

void HalfBandOversampler::upBelowTop (const float* left, const float* right, int offset, int n) noexcept
{
    // Rising order, as each stage reads what the one below has just written. With a single stage
    // the loop is empty.
    for (int s = 0; s < stageCount - 1; ++s)
        upStage (stages[(size_t) s], upRun (s, left, right, offset, n));
}

void HalfBandOversampler::downBelowTop (float* left, float* right, int offset, int n) noexcept
{
    // Falling order, since stage s reads its own buffer, which the stage above has just
    // overwritten with its downsampled output.
    for (int s = stageCount - 2; s >= 0; --s)
        downStage (s, downRun (s, left, right, offset, n));
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! ready)
        return {};
    return upChunk (block.getChannelPointer (0), block.getChannelPointer (1), 0, (int) block.getNumSamples());
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    // Takes its input from the top buffer as processSamplesUp left it, so the block should have
    // the same length as the one that went up.
    if (ready)
        downChunk (block.getChannelPointer (0), block.getChannelPointer (1), 0, (int) block.getNumSamples());
}

juce::dsp::AudioBlock<float> HalfBandOversampler::upChunk (const float* left, const float* right, int offset, int n) noexcept
{
    upBelowTop (left, right, offset, n);
    upStage (stages[(size_t) stageCount - 1], upRun (stageCount - 1, left, right, offset, n));
    return topBlock (offset, n);
}

void HalfBandOversampler::downChunk (float* left, float* right, int offset, int n) noexcept
{
    downStage (stageCount - 1, downRun (stageCount - 1, left, right, offset, n));
    downBelowTop (left, right, offset, n);
}

juce::dsp::AudioBlock<float> HalfBandOversampler::upNextDownLast (const float* left, const float* right, int offset, int n,
                                                                  float* lastLeft, float* lastRight, int lastOffset, int lastN) noexcept
{
    const int top = stageCount - 1;
    // The top stage needs the new chunk's lower stages finished, and the lower stages of the
    // earlier chunk need the top's output, so only the top stage can be shared. The two chunks sit
    // at different offsets in the buffers, so going up with one does not overwrite the samples of
    // the other still to come down.
    upBelowTop (left, right, offset, n);
    upAndDownStage (top, upRun (top, left, right, offset, n), downRun (top, lastLeft, lastRight, lastOffset, lastN));
    downBelowTop (lastLeft, lastRight, lastOffset, lastN);
    return topBlock (offset, n);
}
}
