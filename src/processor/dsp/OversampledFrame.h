#pragma once

#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/HalfBandOversampler.h"
#include "processor/dsp/MidSide.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace xelo
{
// What an oversampled module's filters, dry ring and paths are set up for. A new channel mode
// is taken over only while the module rests: until then the module keeps working in the held
// mode and fades both paths to its dry signal, so a mode change fades like a switch.
struct FrameState
{
    int maxBlock = 0; // 0: not prepared
    bool resting = false;
    bool midSide = false;          // form of the samples held in the filters and the dry ring
    bool first = true, second = true;
    bool requestedMidSide = false; // form of the samples the runner hands over now

    void prepare (int newMaxBlock) noexcept
    {
        maxBlock = std::max (1, newMaxBlock);
        resting = false;
    }
};

inline void convertForm (float* first, float* second, int n, bool toMidSide) noexcept
{
    if (toMidSide)
        encodeMidSide (first, second, n);
    else
        decodeMidSide (first, second, n);
}

// The block frame of the oversampled modules. The dry path always gets the input, so the
// output keeps exactly the module's latency whether it is switched on or off; the module's own
// work is skipped only while both paths are off and fully dry.
//
// The oversampler and the dry ring hold at most maxBlock samples, so a longer block goes
// through in pieces. When the module runs again after resting, `resetStates` clears its
// filters first (the oversampler's too), so the fade-in never replays what they held.
// `processUp` gets the upsampled samples of both paths, a chunk of the block at a time, and reads
// the held flags.
template <typename ResetStates, typename ProcessUp>
void runOversampledFrame (HalfBandOversampler& oversampler, DelayedDry& dry, FrameState& state,
                          float* left, float* right, int n, bool on, bool processFirst, bool processSecond,
                          ResetStates&& resetStates, ProcessUp&& processUp) noexcept
{
    if (state.maxBlock <= 0 || dry.leftRing.empty())
        return;

    for (int start = 0; start < std::max (n, 1); start += state.maxBlock)
    {
        const int count = std::min (state.maxBlock, n - start);
        float* const l = left + start;
        float* const r = right + start;

        bool changing = state.midSide != state.requestedMidSide || state.first != processFirst
                        || state.second != processSecond;

        if (changing && dry.isIdle (false, false))
        {
            // The delayed samples in flight change their form with the signal.
            if (state.midSide != state.requestedMidSide)
                convertForm (dry.leftRing.data(), dry.rightRing.data(), (int) dry.leftRing.size(), state.requestedMidSide);
            state.midSide = state.requestedMidSide;
            state.first = processFirst;
            state.second = processSecond;
            state.resting = true;
            changing = false;
        }

        const bool firstOn = on && ! changing && state.first;
        const bool secondOn = on && ! changing && state.second;
        const bool foreignForm = state.midSide != state.requestedMidSide;

        if (count <= 0)
        {
            dry.mix (l, r, count, firstOn, secondOn);
            return;
        }

        if (foreignForm)
            convertForm (l, r, count, state.midSide);

        dry.push (l, r, count);

        if (dry.isIdle (firstOn, secondOn))
        {
            state.resting = true;
            dry.mix (l, r, count, false, false);
        }
        else
        {
            if (state.resting)
            {
                state.resting = false;
                oversampler.reset();
                resetStates();
            }

            oversampler.processInChunks (l, r, count, processUp);

            dry.mix (l, r, count, firstOn, secondOn);
        }

        if (foreignForm)
            convertForm (l, r, count, state.requestedMidSide);
    }
}

// The oversampler's figure including its integer-latency compensation, to the nearest sample.
inline int roundedLatency (const HalfBandOversampler& oversampler) noexcept
{
    return std::max (0, (int) std::lround (oversampler.getLatencyInSamples()));
}
}
