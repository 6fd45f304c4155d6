#pragma once

#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/HalfBandOversampler.h"
#include "processor/dsp/OversampledFrame.h"
#include "processor/meters/ActivityMeter.h"

#include <juce_dsp/juce_dsp.h>

namespace xelo
{
/** Soft clipper of the output stage, 4x oversampled in two stages: linear up to
    (1 - softness) x ceiling, then bending with a continuous slope towards the ceiling.
    It always runs, switched on or off, and fades against its latency-matched dry path. */
class Clipper
{
public:
    /** Largest excess over the ceiling in dB since the user interface last took it. */
    ActivityMeter overCeilingDb;

    HalfBandOversampler oversampler { 2 };
    DelayedDry dry;
    float drive = 1.0f;
    float ceiling = 0.966f;
    float softness = 0.27f;
    bool processFirst = true;
    bool processSecond = true;

    /** Off the audio thread: sizes the oversampler and the dry path for blocks of maxBlock. */
    void prepare (double sampleRate, int maxBlock);

    /** Converts the parameter values (real units) once per block. */
    void setParameters (float driveDb, float ceilingDb, float softnessPercent, int channelMode) noexcept;

    /** Whether the runner hands over mid and side instead of left and right. */
    void setSignalForm (bool midAndSide) noexcept { frame.requestedMidSide = midAndSide; }

    /** Processes n samples of both paths in place; `on` is the power switch. */
    void process (float* left, float* right, int n, bool on) noexcept;

    /** The delay the module always adds, in samples. */
    int getLatencySamples() const noexcept { return dry.delay; }

private:
    void clip (juce::dsp::AudioBlock<float>& up) noexcept;
    template <typename Functions>
    void clipWith (juce::dsp::AudioBlock<float>& up) noexcept;

    FrameState frame;
};
}
