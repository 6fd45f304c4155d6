#pragma once

#include "processor/dsp/Simd.h"

#include <cmath>

namespace xelo
{
// Polyphase interpolating peak detector for a stereo signal: 12 taps per phase, the phases
// sitting between the input samples so that the samples themselves are never compared.
struct TruePeakDetector
{
    static constexpr int maxPhases = 16;
    static constexpr int taps = 12;

    float coefficients[maxPhases][taps] {};
    // The same taps phase by phase side by side, in groups of four (the unused phases zero), so
    // a register of phases advances together with exactly the sums of one phase at a time.
    using Lanes = simd::Float4;
    static constexpr int lanes = simd::lanesOf<Lanes>;
    static_assert (maxPhases % lanes == 0, "whole groups of phases");
    alignas (32) float interleaved[taps][maxPhases] {};
    // Phase p and phase (phases - 1 - p) use the same taps in reverse order, so the two together
    // come from the sums and the differences of sample pairs: the sums and differences of the
    // taps of the first half, for runs of samples at a time.
    static constexpr int pairs = taps / 2;
    float pairSum[maxPhases / 2][pairs] {};
    float pairDifference[maxPhases / 2][pairs] {};
    float history[2][2 * taps] {}; // each sample stored twice so the newest 12 lie side by side
    int position = 0;
    int phases = 0;

    TruePeakDetector() noexcept { design (4); }

    // Builds a Hann-windowed sinc interpolator; the phase count is held to 1 to 16.
    void design (int phaseCount) noexcept;

    // Clears the history; the design stays.
    void reset() noexcept;

    // What `n` calls of process give (to the rounding of a different order of sums), four samples
    // at a time and a phase and its mirror image together.
    void processBlock (const float* l, const float* r, int n, float* peakL, float* peakR) noexcept;

    void process (float l, float r, float& peakL, float& peakR) noexcept
    {
        history[0][position] = history[0][position + taps] = l;
        history[1][position] = history[1][position + taps] = r;
        peaks (history[0] + position + taps, history[1] + position + taps, peakL, peakR);
        position = position == taps - 1 ? 0 : position + 1;
    }

private:
    void peaks (const float* newestL, const float* newestR, float& peakL, float& peakR) const noexcept
    {
        float largest[2] { 0.0f, 0.0f };
        for (int first = 0; first < phases; first += lanes)
        {
            Lanes y[2] {};
            for (int k = 0; k < taps; ++k)
            {
                const Lanes c = simd::load<Lanes> (interleaved[k] + first);
                y[0] += c * newestL[-k];
                y[1] += c * newestR[-k];
            }

            // A zero phase past the count never raises the peak, and a NaN never compares greater.
            for (int ch = 0; ch < 2; ++ch)
                for (int q = 0; q < lanes; ++q)
                {
                    // Without branches: the sign of an interpolated sample is a coin toss.
                    const float magnitude = std::abs (y[ch][q]);
                    largest[ch] = magnitude > largest[ch] ? magnitude : largest[ch];
                }
        }
        peakL = largest[0];
        peakR = largest[1];
    }
};
}
