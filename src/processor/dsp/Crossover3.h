#pragma once

#include "processor/dsp/BiquadPair.h"

namespace xelo
{
// Stereo three-band crossover of fourth-order Linkwitz-Riley filters. The low band passes the
// same all-pass at the upper edge that splitting mid from high forms, so the three bands sum
// to an all-pass signal.
struct Crossover3
{
    double sampleRate = 44100.0;
    float lowerEdge = -1.0f; // -1: not designed yet
    float upperEdge = -1.0f; // after the minimum distance to the lower edge
    BiquadSection sections[2][12];

    // Clears the states and marks both edges for redesign; coefficients stay.
    void prepare (double newSampleRate) noexcept;

    // Redesigns only the edges that changed; the upper edge stays at least 1.25 x the lower.
    void setFrequencies (float lower, float upper) noexcept;

    // channel must be 0 or 1.
    void split (int channel, float x, float& low, float& mid, float& high) noexcept
    {
        auto* s = sections[channel];
        const float a = s[1].process (s[0].process (x));
        const float h = s[3].process (s[2].process (x));
        mid = s[5].process (s[4].process (h));
        high = s[7].process (s[6].process (h));
        low = s[9].process (s[8].process (a)) + s[11].process (s[10].process (a));
    }

    // Both channels side by side, with exactly the sums of split: for each of the n samples,
    // use (i, bands of the first channel, bands of the second) with the bands low, mid, high.
    // The states stay in registers for the whole run.
    template <typename Use>
    void splitStereo (const float* first, const float* second, int n, Use&& use) noexcept
    {
        using FloatPair = BiquadPair::FloatPair;
        BiquadPair s[12];
        for (int k = 0; k < 12; ++k)
            s[k].take (sections[0][k], sections[1][k]);

        for (int i = 0; i < n; ++i)
        {
            const FloatPair x { first[i], second[i] };
            const FloatPair a = s[1].process (s[0].process (x));
            const FloatPair h = s[3].process (s[2].process (x));
            const FloatPair mid = s[5].process (s[4].process (h));
            const FloatPair high = s[7].process (s[6].process (h));
            const FloatPair low = s[9].process (s[8].process (a)) + s[11].process (s[10].process (a));
            float bandsFirst[3] { low[0], mid[0], high[0] };
            float bandsSecond[3] { low[1], mid[1], high[1] };
            use (i, bandsFirst, bandsSecond);
        }

        for (int k = 0; k < 12; ++k)
            s[k].handBack (sections[0][k], sections[1][k]);
    }
};
}
