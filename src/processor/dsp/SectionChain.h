#pragma once

#include "processor/dsp/BiquadLanes.h"

#include <algorithm>

namespace xelo
{
// Sections in series on two channels, run over a block as a wavefront: while section k takes
// sample t, section k + 1 takes sample t - 1, so no section waits on the one before it and all
// of them advance together, two sections of both channels to a vector. Each section computes
// exactly what it would one sample at a time; the first and last samples of the wavefront,
// where it fills and drains, go through the sections one by one.
template <int MaxSections>
class SectionChain
{
public:
    // The sections of the first and the second channel, in the order the signal passes them;
    // count at most MaxSections.
    SectionChain (BiquadSection* const* first, BiquadSection* const* second, int count) noexcept
        : size (std::min (count, MaxSections))
    {
        for (int k = 0; k < size; ++k)
        {
            sections[0][k] = first[k];
            sections[1][k] = second[k];
        }
    }

    // In place over n samples of both channels.
    void process (float* first, float* second, int n) noexcept
    {
        if (size == 0 || n <= 0)
            return;

        float* const samples[2] { first, second };
        const int last = size - 1;
        // The output each section gave at the step before, per channel.
        float held[2][MaxSections] {};

        // Step t gives section k sample t - k. While the wavefront fills (the first `last` steps)
        // and drains (the last `last`), some sections have no sample and these steps go one
        // section at a time; in between, every section has one.
        int t = 0;
        for (; t < std::min (last, n); ++t)
            scalarStep (samples, held, t, n);
        if (t < n)
        {
            runSteady (samples, held, t, n);
            t = n;
        }
        for (; t < n + last; ++t)
            scalarStep (samples, held, t, n);
    }

private:
    BiquadSection* sections[2][MaxSections] {};
    int size = 0;

    // While every section has a sample: pairs of sections in vectors, a last odd one in a pair.
    void runSteady (float* const (&samples)[2], float (&held)[2][MaxSections], int from, int to) noexcept
    {
        using simd::Float2;
        using simd::Float4;
        constexpr int maxGroups = MaxSections / 2;
        const int groups = size / 2;
        const bool odd = (size & 1) != 0;
        const int last = size - 1;

        BiquadLanes<4> lanes[maxGroups > 0 ? maxGroups : 1] {};
        BiquadLanes<2> single {};
        Float4 outputs[maxGroups > 0 ? maxGroups : 1] {}; // sections 2g and 2g + 1, first then second channel
        for (int g = 0; g < groups; ++g)
        {
            lanes[g].take (*sections[0][2 * g], *sections[1][2 * g], *sections[0][2 * g + 1], *sections[1][2 * g + 1]);
            outputs[g] = Float4 { held[0][2 * g], held[1][2 * g], held[0][2 * g + 1], held[1][2 * g + 1] };
        }
        Float2 singleOutput {};
        if (odd)
        {
            single.take (*sections[0][last], *sections[1][last]);
            singleOutput = Float2 { held[0][last], held[1][last] };
        }

        float* const first = samples[0];
        float* const second = samples[1];
        for (int t = from; t < to; ++t)
        {
            // Every input is what the section before gave at the step before.
            if (odd)
            {
                const Float4 before = groups > 0 ? outputs[groups - 1] : Float4 { first[t], second[t], 0.0f, 0.0f };
                singleOutput = single.process (groups > 0 ? Float2 { before[2], before[3] } : Float2 { before[0], before[1] });
            }
            for (int g = groups - 1; g >= 0; --g)
            {
                const Float4 previous = g > 0 ? outputs[g - 1] : Float4 { 0.0f, 0.0f, first[t], second[t] };
                const Float4 mine = outputs[g];
                outputs[g] = lanes[g].process (Float4 { previous[2], previous[3], mine[0], mine[1] });
            }

            const Float2 out = odd ? singleOutput : Float2 { outputs[groups - 1][2], outputs[groups - 1][3] };
            first[t - last] = out[0];
            second[t - last] = out[1];
        }

        for (int g = 0; g < groups; ++g)
        {
            lanes[g].handBack (*sections[0][2 * g], *sections[1][2 * g], *sections[0][2 * g + 1], *sections[1][2 * g + 1]);
            for (int c = 0; c < 2; ++c)
            {
                held[c][2 * g] = outputs[g][c];
                held[c][2 * g + 1] = outputs[g][2 + c];
            }
        }
        if (odd)
        {
            single.handBack (*sections[0][last], *sections[1][last]);
            held[0][last] = singleOutput[0];
            held[1][last] = singleOutput[1];
        }
    }

    // The later sections first, so that each still finds what the one before it gave at step t - 1.
    void scalarStep (float* const (&samples)[2], float (&held)[2][MaxSections], int t, int n) noexcept
    {
        const int last = size - 1;
        for (int k = std::min (t, last); k >= 0; --k)
        {
            const int sample = t - k;
            if (sample >= n)
                break; // and so for every earlier section
            for (int c = 0; c < 2; ++c)
                held[c][k] = sections[c][k]->process (k == 0 ? samples[c][sample] : held[c][k - 1]);
            if (k == last)
                for (int c = 0; c < 2; ++c)
                    samples[c][sample] = held[c][k];
        }
    }
};
}
