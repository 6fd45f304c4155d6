#pragma once

#include "processor/dsp/Crossover3.h"
#include "processor/dsp/DcBlocker.h"
#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/HalfBandOversampler.h"
#include "processor/dsp/OversampledFrame.h"

#include <juce_dsp/juce_dsp.h>

namespace xelo
{
/** Three-band harmonic exciter, 2x oversampled: each band is driven into its own curve and
    blended back by its amount, then the bands are summed and freed of DC. It always runs,
    switched on or off, and fades against its latency-matched dry path. */
class Exciter
{
public:
    HalfBandOversampler oversampler { 1 };
    DelayedDry dry;
    Crossover3 crossover;
    float amount[3] { 0.0f, 0.0f, 0.0f }; // low, mid, high
    float drive[3] { 1.0f, 1.0f, 1.0f };
    int curve[3] { 0, 0, 0 };             // 0 Warm, 1 Tube, 2 Tape, 3 Retro
    float mix = 1.0f;
    float blend[3] { 0.0f, 0.0f, 0.0f };   // amount times mix, per block
    float undrive[3] { 1.0f, 1.0f, 1.0f }; // 1 / drive, per block
    DcBlocker<float> dcBlockers[2]; // per path, on the summed bands
    bool processFirst = true;
    bool processSecond = true;

    /** Off the audio thread: the oversampler, the crossover at twice the rate and the dry path. */
    void prepare (double sampleRate, int maxBlock);

    /** Converts the parameter values (real units) once per block; band order low, mid, high. */
    void setParameters (float lowerEdge, float upperEdge, float mixPercent, const float (&amountPercent)[3],
                        const int (&mode)[3], int channelMode) noexcept;

    /** Whether the runner hands over mid and side instead of left and right. */
    void setSignalForm (bool midAndSide) noexcept { frame.requestedMidSide = midAndSide; }

    /** Processes n samples of both paths in place; `on` is the power switch. */
    void process (float* left, float* right, int n, bool on) noexcept;

    /** The bands of one oversampled sample of path 0 or 1, shaped and summed. */
    float processBands (int channel, float (&bands)[3]) noexcept;

    /** The curve of a band for a driven sample. */
    static float shape (int curveIndex, float h) noexcept;

    int getLatencySamples() const noexcept { return dry.delay; }

private:
    void resetStates() noexcept;

    FrameState frame;
};
}
