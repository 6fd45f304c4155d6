#pragma once

#include "processor/dsp/Simd.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

namespace xelo
{
/** Stereo 2x or 4x oversampling with the framework's maximum-quality half-band polyphase IIR
    stages and its integer-latency compensation, computing exactly what
    juce::dsp::Oversampling<float> (2 channels, filterHalfBandPolyphaseIIR, maximum quality,
    integer latency) computes for blocks of up to 64 samples. Both channels run side by side with
    the filter states held in registers, where the framework runs one channel at a time through
    states in memory. Longer blocks run in pieces of 64, and the states are snapped to zero below
    1e-8 after each piece as the framework does after each block, so a block split differently
    can differ by a rounding (about -140 dBFS). */
class HalfBandOversampler
{
public:
    /** One stage (2x) or two (4x); designs the filters, so off the audio thread. */
    explicit HalfBandOversampler (int numStages);

    /** Sizes the buffers for blocks of up to maxBlock samples and clears everything. */
    void initProcessing (size_t maxBlock);

    void reset() noexcept;

    /** The oversampled copy of a two-channel block of at most maxBlock samples. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Brings the oversampled signal back down into the block. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

    /** Up, `processUp` on the oversampled samples, and back down, for a two-channel block of at
        most maxBlock samples in place, in chunks: each chunk goes up in the same loop as the
        chunk before it comes down, so that the two filters' chains of sums overlap. The same
        samples as processSamplesUp, then processSamplesDown, on the whole block. */
    template <typename ProcessUp>
    void processInChunks (float* left, float* right, int n, ProcessUp&& processUp) noexcept
    {
        if (! ready)
            return;

        constexpr int chunk = 64;
        int last = -1, lastN = 0; // the chunk still to come down
        for (int offset = 0; offset < n; offset += chunk)
        {
            const int count = std::min (chunk, n - offset);
            auto up = last < 0 ? upChunk (left + offset, right + offset, offset, count)
                               : upNextDownLast (left + offset, right + offset, offset, count, left + last, right + last, last, lastN);
            processUp (up);
            last = offset;
            lastN = count;
        }
        if (last >= 0)
            downChunk (left + last, right + last, last, lastN);
    }

    /** In samples at the base rate; a whole number once initProcessing has run. */
    float getLatencyInSamples() const noexcept { return ready ? latency + fractionalDelay : latency; }

    static constexpr int maxStages = 2;
    static constexpr int maxCoefficients = 16;

    // One stage's input and output for a run of n input samples.
    struct Run
    {
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
        int n;
    };

private:
    struct Path
    {
        std::array<float, maxCoefficients> coefficients {};
        int directCount = 0, count = 0; // the direct path first, then the delayed one
    };

    struct Stage
    {
        Path up, down;
        std::array<float, maxCoefficients> upStates[2] {}, downStates[2] {};
        float downDelay[2] { 0.0f, 0.0f };
        juce::AudioBuffer<float> buffer;
    };

    int stageCount = 1;
    std::array<Stage, maxStages> stages;
    float latency = 0.0f, fractionalDelay = 0.0f, thiranAlpha = 0.0f;
    float thiranInput[2] { 0.0f, 0.0f }, thiranOutput[2] { 0.0f, 0.0f };
    bool ready = false;

    juce::dsp::AudioBlock<float> upChunk (const float* left, const float* right, int offset, int n) noexcept;
    void downChunk (float* left, float* right, int offset, int n) noexcept;
    Run upRun (int s, const float* left, const float* right, int offset, int n) noexcept;
    Run downRun (int s, float* left, float* right, int offset, int n) noexcept;
    juce::dsp::AudioBlock<float> topBlock (int offset, int n) noexcept;
    void upBelowTop (const float* left, const float* right, int offset, int n) noexcept;
    void downBelowTop (float* left, float* right, int offset, int n) noexcept;
    juce::dsp::AudioBlock<float> upNextDownLast (const float* left, const float* right, int offset, int n,
                                                 float* lastLeft, float* lastRight, int lastOffset, int lastN) noexcept;

    static void upStage (Stage& stage, const Run& run) noexcept;
    void downStage (int s, const Run& run) noexcept;
    void upAndDownStage (int s, const Run& up, const Run& down) noexcept;
};
}
