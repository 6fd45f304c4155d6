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

    // Both channels side by side, with exactly the sums of split: for each of the n samples,
    // use (i, bands of the first channel, bands of the second) with the bands low, mid, high.
    // The states stay in registers for the whole run.
    template <typename Use>
    void splitStereo (const float* first, const float* second, int n, Use&& use) noexcept
    {
        using Pair = double __attribute__ ((vector_size (16)));
        using FloatPair = float __attribute__ ((vector_size (8)));

        Pair b0[12], b1[12], b2[12], a1[12], a2[12], z1[12], z2[12];
        for (int k = 0; k < 12; ++k)
        {
            const auto& c0 = sections[0][k].coeffs;
            const auto& c1 = sections[1][k].coeffs;
            b0[k] = Pair { c0.b0, c1.b0 };
            b1[k] = Pair { c0.b1, c1.b1 };
            b2[k] = Pair { c0.b2, c1.b2 };
            a1[k] = Pair { c0.a1, c1.a1 };
            a2[k] = Pair { c0.a2, c1.a2 };
            z1[k] = Pair { sections[0][k].z1, sections[1][k].z1 };
            z2[k] = Pair { sections[0][k].z2, sections[1][k].z2 };
        }

        // One section on both channels; like BiquadSection, float in and out.
        const auto run = [&] (int k, FloatPair in) noexcept {
            const Pair x = __builtin_convertvector (in, Pair);
            const Pair y = b0[k] * x + z1[k];
            z1[k] = b1[k] * x - a1[k] * y + z2[k];
            z2[k] = b2[k] * x - a2[k] * y;
            return __builtin_convertvector (y, FloatPair);
        };

        for (int i = 0; i < n; ++i)
        {
            const FloatPair x { first[i], second[i] };
            const FloatPair a = run (1, run (0, x));
            const FloatPair h = run (3, run (2, x));
            const FloatPair mid = run (5, run (4, h));
            const FloatPair high = run (7, run (6, h));
            const FloatPair low = run (9, run (8, a)) + run (11, run (10, a));
            float bandsFirst[3] { low[0], mid[0], high[0] };
            float bandsSecond[3] { low[1], mid[1], high[1] };
            use (i, bandsFirst, bandsSecond);
        }

        for (int k = 0; k < 12; ++k)
        {
            sections[0][k].z1 = z1[k][0];
            sections[1][k].z1 = z1[k][1];
            sections[0][k].z2 = z2[k][0];
            sections[1][k].z2 = z2[k][1];
        }
    }
};
}
