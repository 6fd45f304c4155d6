#pragma once

#include "processor/dsp/Simd.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace xelo
{
/** Stereo 2x or 4x oversampling with the framework's maximum-quality half-band polyphase IIR
    stages and its integer-latency compensation, computing exactly what
    juce::dsp::Oversampling<float> (2 channels, filterHalfBandPolyphaseIIR, maximum quality,
    integer latency) computes. Both channels run side by side with the filter states held in
    registers, where the framework runs one channel at a time through states in memory. */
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

    /** In samples at the base rate; a whole number once initProcessing has run. */
    float getLatencyInSamples() const noexcept { return ready ? latency + fractionalDelay : latency; }

    static constexpr int maxStages = 2;
    static constexpr int maxCoefficients = 16;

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

    static void upStage (Stage& stage, const float* inL, const float* inR, int n) noexcept;
    static void downStage (Stage& stage, float* outL, float* outR, int n) noexcept;
};
}
