#pragma once

#include "ProcessorTestSupport.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

// A techno arrangement drawn from continuous time: a kick with a long sub tail on every beat, an
// offbeat saw bass, hi-hats and, for breakdowns, a pad. Every event starts on a sixteenth of a
// beat at 125 BPM, which falls on a whole sample at 44.1, 48, 88.2 and 96 kHz, and every event is
// band-limited, so the same music comes out at each of those rates.
namespace xelo::test
{
struct Section
{
    int bars;
    bool kick, bass, hats, pad;
};

inline constexpr double sixteenthSeconds = 0.12; // 125 BPM
inline constexpr int sixteenthsPerBar = 16;

namespace track
{
inline constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Rises over `in` seconds and falls over the last `out` seconds of `length`, raised-cosine, so
// that no event starts or ends on a step.
inline double fade (double t, double length, double in, double out)
{
    double g = 1.0;
    if (t < in)
        g *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / in);
    if (t > length - out)
        g *= 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (t - (length - out)) / out);
    return t < 0.0 || t > length ? 0.0 : g;
}

struct Event
{
    std::vector<float> left, right;
};

// The kick falls from 160 Hz to a 40 Hz tail that rings for most of the beat.
inline Event kick (double rate)
{
    const double length = 0.46;
    Event e;
    for (int i = 0; i < (int) (length * rate); ++i)
    {
        const double t = i / rate;
        const double phase = twoPi * (40.0 * t + 120.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        const double s = std::sin (phase) * std::exp (-t / 0.2) * fade (t, length, 0.001, 0.04);
        e.left.push_back ((float) s);
        e.right.push_back ((float) s);
    }
    return e;
}

// A band-limited saw on A1 (up to 4 kHz), a little detuned between the channels.
inline Event bass (double rate)
{
    const double length = 0.2;
    Event e;
    for (int i = 0; i < (int) (length * rate); ++i)
    {
        const double t = i / rate;
        const double envelope = 0.45 * std::exp (-t / 0.1) * fade (t, length, 0.003, 0.03);
        double l = 0.0, r = 0.0;
        for (int k = 1; 55.0 * k < 4000.0; ++k)
        {
            l += std::sin (twoPi * 55.0 * k * t) / k;
            r += std::sin (twoPi * 55.3 * k * t) / k;
        }
        e.left.push_back ((float) (envelope * l));
        e.right.push_back ((float) (envelope * r));
    }
    return e;
}

// Sixty partials between 6 and 16 kHz, phased differently in the two channels.
inline Event hat (double rate, double length, double decay, float gain)
{
    juce::Random random (17);
    struct Partial
    {
        double hz, phaseLeft, phaseRight;
    };
    std::vector<Partial> partials;
    for (int p = 0; p < 60; ++p)
        partials.push_back ({ 6000.0 + 10000.0 * random.nextDouble(), twoPi * random.nextDouble(), twoPi * random.nextDouble() });

    Event e;
    for (int i = 0; i < (int) (length * rate); ++i)
    {
        const double t = i / rate;
        const double envelope = gain * std::exp (-t / decay) * fade (t, length, 0.0005, 0.01);
        double l = 0.0, r = 0.0;
        for (const auto& p : partials)
        {
            l += std::sin (twoPi * p.hz * t + p.phaseLeft);
            r += std::sin (twoPi * p.hz * t + p.phaseRight);
        }
        e.left.push_back ((float) (envelope * l / std::sqrt (60.0)));
        e.right.push_back ((float) (envelope * r / std::sqrt (60.0)));
    }
    return e;
}

inline void place (Stereo& out, const Event& e, int start)
{
    for (size_t i = 0; i < e.left.size() && start + (int) i < out.size(); ++i)
    {
        out.left[(size_t) start + i] += e.left[i];
        out.right[(size_t) start + i] += e.right[i];
    }
}

// An A minor chord held over the whole section, faded in and out over a beat.
inline void pad (Stereo& out, double rate, int start, int frames)
{
    const double chord[] { 220.0, 261.63, 329.63, 440.0 };
    const double length = frames / rate;
    for (int i = 0; i < frames && start + i < out.size(); ++i)
    {
        const double t = i / rate;
        const double envelope = 0.1 * fade (t, length, 0.48, 0.48);
        double l = 0.0, r = 0.0;
        for (const double hz : chord)
            for (int h = 1; h <= 4; ++h)
            {
                l += std::sin (twoPi * hz * h * t) / (h * h);
                r += std::sin (twoPi * hz * h * 1.002 * t + 1.0) / (h * h);
            }
        out.left[(size_t) (start + i)] += (float) (envelope * l);
        out.right[(size_t) (start + i)] += (float) (envelope * r);
    }
}
} // namespace track

// Renders the sections one after another at `rate`.
inline Stereo technoTrack (double rate, std::initializer_list<Section> sections)
{
    const int sixteenth = (int) std::lround (sixteenthSeconds * rate);
    int total = 0;
    for (const auto& s : sections)
        total += s.bars * sixteenthsPerBar * sixteenth;
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };

    const auto kick = track::kick (rate), bass = track::bass (rate);
    const auto openHat = track::hat (rate, 0.15, 0.035, 0.16f), closedHat = track::hat (rate, 0.05, 0.008, 0.12f);
    int start = 0;
    for (const auto& s : sections)
    {
        const int frames = s.bars * sixteenthsPerBar * sixteenth;
        for (int step = 0; step < s.bars * sixteenthsPerBar; ++step)
        {
            const int at = start + step * sixteenth;
            const int inBeat = step % 4;
            if (s.kick && inBeat == 0)
                track::place (out, kick, at);
            if (s.bass && inBeat == 2)
                track::place (out, bass, at);
            if (s.hats)
                track::place (out, inBeat == 2 ? openHat : closedHat, at);
        }
        if (s.pad)
            track::pad (out, rate, start, frames);
        start += frames;
    }

    // Peaks under 0.9, so that a 24-bit file holds it.
    for (auto* channel : { &out.left, &out.right })
        for (auto& sample : *channel)
            sample *= 0.7f;
    return out;
}

// The loop of a drop: kick, bass and hats, as many bars as asked.
inline Stereo technoDrop (double rate, int bars) { return technoTrack (rate, { { bars, true, true, true, false } }); }

// A whole premaster: a kick-only intro, a drop, a breakdown with only the pad, the drop again and
// an outro of kick and hats.
inline Stereo technoPremaster (double rate)
{
    return technoTrack (rate, { { 8, true, false, false, false },
                                { 8, true, true, true, false },
                                { 8, false, false, false, true },
                                { 8, true, true, true, false },
                                { 4, true, false, true, false } });
}
} // namespace xelo::test
