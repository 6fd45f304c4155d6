#pragma once

#include "processor/dsp/Crossover3.h"
#include "processor/dsp/DcBlocker.h"
#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/FastMath.h"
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

    /** The curve of a band for a driven sample, with the functions in use (see FastMath.h). */
    static float shape (int curveIndex, float h) noexcept;

    /** What a band makes of one of its samples at settings in the parameters' units: the curve
        at the band's drive, brought back to the input's level and blended in by amount x mix. */
    static float transfer (int curveIndex, float sample, float amountPercent, float mixPercent) noexcept;

    /** The drive of a band: up to +12 dB at full amount. */
    static float driveOf (float amountPercent) noexcept;

    /** A band's samples bent: the curve at drive, brought back by undrive, blended in by blend. */
    template <typename Functions, typename Value>
    static Value bend (int curveIndex, Value x, float drive, float undrive, float blend) noexcept
    {
        const Value y = shape<Functions> (curveIndex, x * drive);
        return x + (y * undrive - x) * blend;
    }

    /** The curve for a float or a vector of driven samples. */
    template <typename Functions, typename Value>
    static Value shape (int curveIndex, Value h) noexcept
    {
        switch (curveIndex)
        {
            case 0: return Functions::tanh (h);
            case 1:
            {
                // The negative half bends sooner.
                const Value t = Functions::tanh (h >= 0.0f ? h : 1.6f * h);
                return h >= 0.0f ? t : t / 1.6f;
            }
            case 2: return 0.63661975f * Functions::atan (1.5707963f * h);
            default:
            {
                // As std::max (-1, std::min (1, h)), a NaN included.
                const Value below = h < 1.0f ? h : 1.0f;
                const Value c = -1.0f < below ? below : -1.0f;
                return c * (1.5f - 0.5f * c * c); // 1.5 (c - c^3 / 3), exact at the limits
            }
        }
    }

    int getLatencySamples() const noexcept { return dry.delay; }

private:
    void resetStates() noexcept;

    template <typename Functions, typename Glide>
    void processUp (float* first, float* second, int n) noexcept;

    FrameState frame;
};
}
