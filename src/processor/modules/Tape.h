#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/HalfBandOversampler.h"
#include "processor/dsp/OversampledFrame.h"
#include "processor/dsp/Simd.h"
#include "processor/meters/ActivityMeter.h"

#include <juce_dsp/juce_dsp.h>

namespace xelo
{
/** Tape saturation, 2x oversampled: pre-emphasis, a biased saturator, de-emphasis, then the
    head bump and high roll-off of the chosen tape speed and a DC blocker. It always runs,
    switched on or off, and fades against its latency-matched dry path. */
class Tape
{
public:
    /** By tape speed (7.5, 15, 30 ips): centre of the head bump and corner of the roll-off, Hz.
        The tape display draws its curves from the same tables. */
    static constexpr float headBumpHz[3] { 42.0f, 62.0f, 105.0f };
    static constexpr float rollOffHz[3] { 12500.0f, 19000.0f, 27000.0f };

    /** Largest magnitude of the saturator's scaled input since the user interface last took it. */
    ActivityMeter saturationLevel;

    HalfBandOversampler oversampler { 1 };
    DelayedDry dry;
    double oversampledRate = 88200.0;

    // Per path: pre-emphasis, de-emphasis, head bump, roll-off, and the one-pole, one-zero
    // high-pass that takes away the DC the bias leaves, which runs in the wavefront of the three
    // before it.
    static constexpr int preEmphasis = 0, deEmphasis = 1, headBump = 2, rollOff = 3, dcBlock = 4;
    BiquadSection sections[2][5];

    float drive = 1.0f;
    float bias = 0.0f;
    float mix = 1.0f;
    int appliedSpeed = -1; // -1: sections not designed for this rate yet
    float appliedBump = -1.0f;
    float appliedHigh = -1.0f;
    bool processFirst = true;
    bool processSecond = true;

    /** Off the audio thread: the oversampler, cleared filters for twice the rate, the dry path. */
    void prepare (double sampleRate, int maxBlock);

    /** Converts the parameter values (real units) once per block; the sections are designed
        again only when the speed, the bump or the high softening changed. */
    void setParameters (float drivePercent, int speed, float bumpPercent, float highPercent, float mixPercent,
                        int channelMode) noexcept;

    /** Whether the runner hands over mid and side instead of left and right. */
    void setSignalForm (bool midAndSide) noexcept { frame.requestedMidSide = midAndSide; }

    /** Processes n samples of both paths in place; `on` is the power switch. */
    void process (float* left, float* right, int n, bool on) noexcept;

    int getLatencySamples() const noexcept { return dry.delay; }

private:
    void designSections() noexcept;
    void resetStates() noexcept;
    void saturate (juce::dsp::AudioBlock<float>& up) noexcept;
    template <typename Functions>
    void saturateWith (juce::dsp::AudioBlock<float>& up) noexcept;

    FrameState frame;
};
}
