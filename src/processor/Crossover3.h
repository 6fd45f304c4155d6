#pragma once

#include "processor/BiquadSection.h"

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
};
}
