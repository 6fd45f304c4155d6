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
    /** By tape speed (7.5, 15, 30 ips): centre of the head bump and corner of the roll-off, Hz. */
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

    /** The biased saturator at a drive, scaled so that its slope is 1 for small signals. */
    struct Saturator
    {
        float drive = 1.0f, bias = 0.0f, tanhBias = 0.0f, scale = 4.0f;

        static Saturator at (float drivePercent) noexcept;

        /** The saturator's input for a sample, as the level meter reads it. */
        template <typename Value>
        Value driven (Value x) const noexcept
        {
            return x * drive * 0.25f;
        }

        template <typename Functions, typename Value>
        Value shape (Value drivenInput) const noexcept
        {
            return (Functions::tanh (bias + drivenInput) - tanhBias) * scale;
        }
    };

    /** What the module makes of a sample of a steady mid-band tone, at settings in the
        parameters' units: the saturator mixed with the dry sample (the filters around it pass
        such a tone as it is). */
    static float transfer (float sample, float drivePercent, float mixPercent) noexcept;

    /** The module's small-signal response at a frequency in dB: the dry path mixed with the
        pre-emphasis, de-emphasis, head bump, roll-off and DC blocker in series. */
    static double toneDb (double frequency, int speed, float bumpPercent, float highPercent, float mixPercent,
                          double sampleRate) noexcept;

    /** The design of one of the sections (preEmphasis ... dcBlock) at twice the sample rate. */
    static BiquadCoeffs sectionDesign (int section, double oversampledRate, int speed, float bumpPercent,
                                       float highPercent) noexcept;

    Saturator saturator;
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
