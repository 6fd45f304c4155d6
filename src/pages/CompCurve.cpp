/*
 * Finds the compressor's static curve by measurement: a 1 kHz sine is played through a private
 * VintageComp at rising levels and each output level is stored in a table. update repeats this
 * only when a setting or the rate has changed, and outputDb interpolates in the table, so update
 * must come first.
 */
#include "pages/CompCurve.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// Exact comparison, field by field: a setting left out here could change without the curve being
// measured again.
bool sameSettings (const VintageComp::Settings& a, const VintageComp::Settings& b)
{
    return a.model == b.model && a.thresholdDb == b.thresholdDb && a.ratio == b.ratio && a.attackMs == b.attackMs
        && a.releaseMs == b.releaseMs && a.makeupDb == b.makeupDb && a.mixPercent == b.mixPercent
        && a.highPassHz == b.highPassHz;
}
} // namespace

bool CompCurve::update (const VintageComp::Settings& settings, double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    if (measuredRate == rate && sameSettings (settings, measured))
        return false;
    measured = settings;
    measuredRate = rate;
    measure();
    return true;
}

float CompCurve::outputDb (float inputDb) const noexcept
{
    const float position = std::clamp ((inputDb - lowestDb) / stepDb, 0.0f, (float) (points - 1));
    // Stopping at points - 2 keeps below + 1 inside the table; at the top end t becomes 1 and
    // gives the last level.
    const int below = std::min ((int) position, points - 2);
    const float t = position - (float) below;
    return levels[(size_t) below] + t * (levels[(size_t) below + 1] - levels[(size_t) below]);
}

void CompCurve::measure()
{
    VintageComp comp;
    comp.prepare (measuredRate);
    comp.set (measured);

    // Each level long enough for the attack to settle from the one below; the RMS is taken over
    // the last 20 ms, twenty whole periods of the tone.
    const double attackSeconds = std::max (measured.attackMs, 8.0f) * 0.001;
    // A 10 ms attack at 44.1 kHz settles for 0.06 s, 2646 samples, before a window of 882.
    const int settle = (int) std::lround ((0.03 + 3.0 * attackSeconds) * measuredRate);
    const int window = (int) std::lround (0.02 * measuredRate);
    const double phaseStep = 2.0 * juce::MathConstants<double>::pi * 1000.0 / measuredRate;
    constexpr int block = 64;
    float first[block], second[block];
    // Runs on across levels, so the sine's phase never jumps when the amplitude steps up.
    long long sample = 0;

    for (int k = 0; k < points; ++k)
    {
        const float inputDb = lowestDb + stepDb * (float) k;
        const double amplitude = std::pow (10.0, inputDb / 20.0);
        double energy = 0.0;
        for (int done = 0; done < settle + window;)
        {
            const int n = std::min (block, settle + window - done);
            for (int i = 0; i < n; ++i)
                first[i] = second[i] = (float) (amplitude * std::sin (phaseStep * (double) (sample + i)));
            comp.process (first, second, n);
            // Skips the settling part of a block that straddles the boundary: with settle at 2646
            // and done at 2624, summing starts at i = 22.
            for (int i = std::max (0, settle - done); i < n; ++i)
                energy += (double) first[i] * first[i];
            sample += n;
            done += n;
        }
        // Against the input's mean square, amplitude^2 / 2.
        const double ratio = 2.0 * energy / (double) window / (amplitude * amplitude);
        // A ratio of 1 leaves the level unchanged and 0.25 is about 6 dB down; a silent output
        // avoids log of zero.
        levels[(size_t) k] = inputDb + (ratio > 0.0 ? (float) (10.0 * std::log10 (ratio)) : -100.0f);
    }
}
} // namespace xelo
