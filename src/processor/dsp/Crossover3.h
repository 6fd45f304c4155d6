#pragma once

#include "processor/dsp/BiquadLanes.h"
#include "processor/dsp/EdgeGlide.h"

#include <algorithm>
#include <type_traits>

namespace xelo
{
// Stereo three-band crossover of fourth-order Linkwitz-Riley filters. The low band passes the
// same all-pass at the upper edge that splitting mid from high forms, so the three bands sum
// to an all-pass signal.
struct Crossover3
{
    double sampleRate = 44100.0;
    float lowerEdge = -1.0f; // designed; -1: not designed yet
    float upperEdge = -1.0f; // designed, after the minimum distance to the lower edge
    EdgeGlide lowerGlide, upperGlide;
    int samplesToStep = 0; // until the glides' next step
    BiquadSection sections[2][12];

    // Clears the states and marks both edges for redesign; coefficients stay.
    void prepare (double newSampleRate) noexcept;

    // Clears the states and puts both edges where they were set: nothing is left to glide under.
    void reset() noexcept;

    // Where the edges go. The first time after prepare they are designed there at once; after
    // that they glide, a step every EdgeGlide::stepSamples of what the lanes split, so the
    // filters never jump under running states. Only edges that moved are redesigned; the upper
    // edge stays at least 1.25 x the lower.
    void setFrequencies (float lower, float upper) noexcept;

    bool gliding() const noexcept { return lowerGlide.moving || upperGlide.moving; }

    // Calls kernel with std::true_type while an edge glides and std::false_type at rest, for the
    // lanes' split: a block at rest runs code with no glide in it.
    template <typename Kernel>
    void withGlide (Kernel&& kernel) const noexcept
    {
        if (gliding())
            kernel (std::true_type {});
        else
            kernel (std::false_type {});
    }

    // The moving edges a step closer, redesigned where they moved.
    void glideStep() noexcept;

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

    // The bands of a run of samples: bands[band][channel][i], band 0 low, 1 mid, 2 high.
    struct Bands
    {
        static constexpr int capacity = 128;
        alignas (32) float bands[3][2][capacity];
    };

    // Both channels at once, the twelve sections grouped by the stage they sit at, with exactly
    // the sums of split. The states stay in registers while this lives and go back to the
    // crossover when it ends.
    class Lanes
    {
    public:
        explicit Lanes (Crossover3& owner) noexcept : crossover (owner)
        {
            forEachVector ([] (BiquadLanes<4>& v, auto&... s) { v.take (s...); });
        }

        ~Lanes()
        {
            forEachVector ([] (BiquadLanes<4>& v, auto&... s) { v.handBack (s...); });
        }

        Lanes (const Lanes&) = delete;
        Lanes& operator= (const Lanes&) = delete;

        // n samples, at most Bands::capacity, into out; the rest of the last vector's worth of
        // samples is zero, so vector loops over the bands may run to it. Glide is the tag that
        // withGlide hands over: while an edge glides the run goes in pieces, the new
        // coefficients taken between them; at rest none of that is in the code.
        template <typename Glide>
        void split (const float* first, const float* second, int n, Bands& out, Glide) noexcept
        {
            if constexpr (Glide::value)
                EdgeGlide::runInSteps (
                    crossover.samplesToStep, n,
                    [this] (int)
                    {
                        crossover.glideStep();
                        takeCoefficients();
                    },
                    [&] (int start, int count) { run (first + start, second + start, count, out, start); });
            else
                run (first, second, n, out, 0);

            const int end = std::min (Bands::capacity, (n + simd::floatLanes - 1) / simd::floatLanes * simd::floatLanes);
            for (auto& band : out.bands)
                for (auto& channel : band)
                    std::fill (channel + n, channel + end, 0.0f);
        }

    private:
        // The four stages run as a wavefront: at step t stage s takes sample t - s, so no stage
        // waits on the one before it within a step (the later stages go first, each taking what
        // the one before it gave at the step before). The bands go to out from sample at on.
        void run (const float* first, const float* second, int n, Bands& out, int at) noexcept
        {
            // Lanes after the lower edge: low-passed first, second, then high-passed first, second.
            Stages held;
            int t = 0;
            for (; t < std::min (3, n + 3); ++t)
                step (first, second, n, t, held, out, at, std::true_type {});
            for (; t < n; ++t)
                step (first, second, n, t, held, out, at, std::false_type {});
            for (; t < n + 3; ++t)
                step (first, second, n, t, held, out, at, std::true_type {});
        }

        void takeCoefficients() noexcept
        {
            forEachVector ([] (BiquadLanes<4>& v, auto&... s) { v.takeCoefficients (s...); });
        }

        // Each vector with its sections: two of the first channel's and the second's, in the
        // order first a, second a, first b, second b.
        template <typename Visit>
        void forEachVector (Visit&& visit) noexcept
        {
            BiquadLanes<4>* const vectors[6] { &lower[0], &lower[1], &upperOfHigh[0], &upperOfHigh[1], &upperOfLow[0], &upperOfLow[1] };
            constexpr int sectionsOf[6][2] { { 0, 2 }, { 1, 3 }, { 4, 6 }, { 5, 7 }, { 8, 10 }, { 9, 11 } };
            auto& l = crossover.sections[0];
            auto& r = crossover.sections[1];
            for (int v = 0; v < 6; ++v)
            {
                const int a = sectionsOf[v][0], b = sectionsOf[v][1];
                visit (*vectors[v], l[a], r[a], l[b], r[b]);
            }
        }

        // What each stage gave at the step before.
        struct Stages
        {
            simd::Float4 afterFirst {}, lowAndHigh {}, midAndHighHalfway {}, lowHalfway {};
        };

        // Step t: while the wavefront fills or drains (edge), a stage without a sample rests.
        template <typename Edge>
        void step (const float* first, const float* second, int n, int t, Stages& held, Bands& out, int at, Edge) noexcept
        {
            using simd::Float4;
            constexpr bool edge = Edge::value;
            if (! edge || t >= 3)
            {
                const int i = at + t - 3;
                const Float4 midAndHigh = upperOfHigh[1].process (held.midAndHighHalfway);
                const Float4 lowParts = upperOfLow[1].process (held.lowHalfway);
                out.bands[0][0][i] = lowParts[0] + lowParts[2];
                out.bands[0][1][i] = lowParts[1] + lowParts[3];
                out.bands[1][0][i] = midAndHigh[0];
                out.bands[1][1][i] = midAndHigh[1];
                out.bands[2][0][i] = midAndHigh[2];
                out.bands[2][1][i] = midAndHigh[3];
            }
            if (! edge || (t >= 2 && t - 2 < n))
            {
                const Float4 v = held.lowAndHigh;
                held.midAndHighHalfway = upperOfHigh[0].process (Float4 { v[2], v[3], v[2], v[3] });
                held.lowHalfway = upperOfLow[0].process (Float4 { v[0], v[1], v[0], v[1] });
            }
            if (! edge || (t >= 1 && t - 1 < n))
                held.lowAndHigh = lower[1].process (held.afterFirst);
            if (! edge || t < n)
                held.afterFirst = lower[0].process (Float4 { first[t], second[t], first[t], second[t] });
        }

        Crossover3& crossover;
        BiquadLanes<4> lower[2];       // the two stages at the lower edge
        BiquadLanes<4> upperOfHigh[2]; // at the upper edge on the high-passed signal: mid, high
        BiquadLanes<4> upperOfLow[2];  // the low band's all-pass at the upper edge
    };
};
}
