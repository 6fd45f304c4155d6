#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterIds.h"

#include <atomic>
#include <cmath>

namespace xelo
{
// A handle to one parameter's value in real units, looked up once so that the
// audio thread never builds identifier strings or searches the tree.
struct ParameterRef
{
    const std::atomic<float>* value = nullptr;
    float fallback = 0.0f; // the parameter's default, used in place of a value that is not finite

    float get() const noexcept
    {
        const float v = value->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }

    bool isOn() const noexcept { return get() > 0.5f; }
    int index() const noexcept { return (int) get(); }
};

// Every parameter of the layout, grouped by the module that reads it.
struct ParameterRefs
{
    explicit ParameterRefs (const juce::AudioProcessorValueTreeState& tree);
    ParameterRefs (const ParameterRefs&) = delete;
    ParameterRefs& operator= (const ParameterRefs&) = delete;

    ParameterRef inputGain, outputGain;

    struct Dither
    {
        ParameterRef on, bits, shape;
    } dither;

    struct EqBand
    {
        ParameterRef on, type, chan, freq, gain, q, dyn, thresh, range;
    };

    struct Equalizer
    {
        ParameterRef on;
        EqBand bands[8];
    } eq;

    struct DynamicsBand
    {
        ParameterRef thresh, ratio, attack, release, gain;
    };

    struct Dynamics
    {
        ParameterRef on, xover1, xover2, knee, mix, chan;
        DynamicsBand bands[3];
    } dyn;

    struct ExciterBand
    {
        ParameterRef amount, mode;
    };

    struct Exciter
    {
        ParameterRef on, xover1, xover2, mix, chan;
        ExciterBand bands[3];
    } exc;

    struct Imager
    {
        ParameterRef on, xover1, xover2, width[3], monoOn, monoFreq;
    } img;

    struct LowEnd
    {
        ParameterRef on, freq, punch, sustain, sub, harm, chan;
    } le;

    struct Clipper
    {
        ParameterRef on, drive, ceiling, soft, chan;
    } clip;

    struct TransientsBand
    {
        ParameterRef attack, sustain;
    };

    struct Transients
    {
        ParameterRef on, xover1, xover2, chan;
        TransientsBand bands[3];
    } tr;

    struct Tape
    {
        ParameterRef on, drive, speed, bump, high, mix, chan;
    } tape;

    struct VintageComp
    {
        ParameterRef on, mode, thresh, ratio, attack, release, makeup, mix, hpf, chan;
    } vc;

    struct Resonance
    {
        ParameterRef on, amount, sens, focus, speed, lo, hi, chan;
    } res;

    struct MatchEq
    {
        ParameterRef on, amount, smooth, chan;
    } match;

    struct Maximizer
    {
        ParameterRef on, threshold, ceiling, release, mode, truePeak, link, quality;
    } max;

    // By module identifier: the power switch of each of the twelve modules and the
    // channel choice of the nine that have one (nullptr for the others).
    const ParameterRef* power[module::count] {};
    const ParameterRef* channel[module::count] {};
};
}
