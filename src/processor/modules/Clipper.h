#pragma once

#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/HalfBandOversampler.h"
#include "processor/dsp/OversampledFrame.h"
#include "processor/dsp/Simd.h"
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

    /** What the clipper makes of one sample at settings in the parameters' units, as its
        oversampled path computes it. */
    static float transfer (float sample, float driveDb, float ceilingDb, float softnessPercent) noexcept;

    /** The law for driven samples: straight up to (1 - softness) x ceiling, then bending with a
        continuous slope towards the ceiling; flat at the ceiling without softness. */
    template <typename Functions>
    static simd::Float8 clipped (simd::Float8 driven, float ceiling, float softness) noexcept
    {
        const float knee = 1.0f - softness;
        const simd::Float8 r = simd::abs (driven) / ceiling;
        const simd::Float8 bent = softness < 0.0001f ? simd::broadcast (1.0f) : knee + softness * Functions::tanh ((r - knee) / softness);
        return r <= knee ? driven : simd::copySign (ceiling * bent, driven);
    }

    /** The delay the module always adds, in samples. */
    int getLatencySamples() const noexcept { return dry.delay; }

private:
    static float softnessOf (float softnessPercent) noexcept;

    void clip (juce::dsp::AudioBlock<float>& up) noexcept;
    template <typename Functions>
    void clipWith (juce::dsp::AudioBlock<float>& up) noexcept;

    FrameState frame;
};
}
