#pragma once

#include "EveryModuleOn.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace xelo::test
{
// Sets a parameter in real units the way a host or a control would.
inline void setParameter (XeloMasterProcessor& processor, const juce::String& identifier, float value)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    ASSERT_NE (parameter, nullptr) << identifier;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Switches every module off, so that the chain only delays the signal.
inline void switchAllModulesOff (XeloMasterProcessor& processor)
{
    ASSERT_TRUE (switchEveryModuleOff (processor));
}

// Runs `total` samples through the processor in blocks of `block`, the input made by `source`
// (sample index from the start, channel) and the output handed to `sink` (index, left, right).
template <typename Source, typename Sink>
void run (XeloMasterProcessor& processor, int total, int block, Source&& source, Sink&& sink, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = juce::jmin (block, total - start);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, source (start + i, ch));
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            sink (start + i, buffer.getSample (0, i), buffer.getSample (1, i));
    }
}

inline void runSilence (XeloMasterProcessor& processor, int total, int block = 512)
{
    run (processor, total, block, [] (int, int) { return 0.0f; }, [] (int, float, float) {});
}

// Every module switched on with settings that make it work on the signal, the Maximizer at
// its default ceiling with true peak on. Call before prepareToPlay; the Match EQ's curve is
// handed over too, so that its bells are live.
inline void switchEveryModuleOn (XeloMasterProcessor& processor)
{
    for (const auto& module : everyModuleSettings())
        ASSERT_TRUE (switchModuleOn (processor, module)) << module.name;
}

// The nine modules with a channel choice.
inline const char* const channelChoices[] = { "le_chan", "dyn_chan", "exc_chan", "clip_chan", "tr_chan",
                                              "tape_chan", "vc_chan", "res_chan", "match_chan" };

inline void setEveryChannelMode (XeloMasterProcessor& processor, int mode)
{
    for (const char* choice : channelChoices)
        setParameter (processor, choice, (float) mode);
    for (int band = 1; band <= 8; ++band)
        setParameter (processor, "eq" + juce::String (band) + "_chan", (float) mode);
}

// Test material: stereo, left and right arrays of the same length.
struct Stereo
{
    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

// White noise between -0.5 and 0.5 from a seeded generator.
inline std::vector<float> noise (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

// Pink noise (-3 dB per octave) from a seeded generator, scaled to the given peak.
inline Stereo pinkNoise (int total, float peak, int seed = 3)
{
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    juce::Random random (seed);
    for (auto* channel : { &out.left, &out.right })
    {
        double b[7] {};
        float largest = 1.0e-9f;
        for (auto& sample : *channel)
        {
            const double white = random.nextFloat() * 2.0 - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            sample = (float) (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362);
            b[6] = white * 0.115926;
            largest = std::max (largest, std::abs (sample));
        }
        for (auto& sample : *channel)
            sample *= peak / largest;
    }
    return out;
}

// A four-on-the-floor kick at 128 BPM over an offbeat saw bass and a little hi-hat noise,
// scaled to the given peak: dense lows and sharp attacks, the kind of loop a limiter meets.
inline Stereo kickAndBass (int total, double rate, float peak, int seed = 5)
{
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    const int beat = (int) std::lround (rate * 60.0 / 128.0);
    juce::Random random (seed);
    double kickPhase = 0.0, bassPhase = 0.0;
    float largest = 1.0e-9f;
    for (int i = 0; i < total; ++i)
    {
        const int inBeat = i % beat;
        const double t = inBeat / rate;
        if (inBeat == 0)
            kickPhase = 0.0;
        const double kickFrequency = 45.0 + 110.0 * std::exp (-t * 30.0);
        kickPhase += 2.0 * juce::MathConstants<double>::pi * kickFrequency / rate;
        const double kick = std::sin (kickPhase) * std::exp (-t * 6.0);

        // Bass on the offbeat, a detuned saw pair a fifth apart in the two channels.
        const double offbeat = std::fmod (t + 0.5 * beat / rate, (double) beat / rate);
        const double bassEnvelope = offbeat < 0.2 ? std::exp (-offbeat * 8.0) : 0.0;
        bassPhase += 55.0 / rate;
        const double sawL = 2.0 * (bassPhase - std::floor (bassPhase)) - 1.0;
        const double sawR = 2.0 * (bassPhase * 1.5 - std::floor (bassPhase * 1.5)) - 1.0;

        const double hat = (inBeat > beat / 2 && inBeat < beat / 2 + (int) (0.03 * rate))
                               ? (random.nextFloat() * 2.0 - 1.0) * 0.15
                               : 0.0;
        out.left[(size_t) i] = (float) (0.8 * kick + 0.35 * bassEnvelope * sawL + hat);
        out.right[(size_t) i] = (float) (0.8 * kick + 0.35 * bassEnvelope * sawR - hat);
        largest = std::max ({ largest, std::abs (out.left[(size_t) i]), std::abs (out.right[(size_t) i]) });
    }
    for (auto* channel : { &out.left, &out.right })
        for (auto& sample : *channel)
            sample *= peak / largest;
    return out;
}

// Largest magnitude of a signal read at sixteen times its rate, interpolated with a
// Kaiser-windowed sinc of 256 taps per phase (flat to within 0.01 dB up to about 0.48 of the
// rate): a true-peak reading independent of the processor's own detector.
inline float truePeak16x (const std::vector<float>& x)
{
    constexpr int factor = 16, half = 128;
    static const auto taps = []
    {
        std::vector<std::vector<double>> phases (factor, std::vector<double> (2 * half));
        const double beta = 10.0;
        auto bessel = [] (double v)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 60; ++k)
            {
                term *= (v / (2.0 * k)) * (v / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        for (int p = 0; p < factor; ++p)
            for (int k = 0; k < 2 * half; ++k)
            {
                // Tap k weighs x[n + k - half + 1] for the point n + p / factor.
                const double d = (double) (k - half + 1) - (double) p / factor;
                const double sinc = d == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * d)
                                                          / (juce::MathConstants<double>::pi * d);
                const double r = d / (double) half;
                const double window = std::abs (r) >= 1.0 ? 0.0 : bessel (beta * std::sqrt (1.0 - r * r)) / bessel (beta);
                phases[(size_t) p][(size_t) k] = sinc * window;
            }
        return phases;
    }();

    // Points near either end, where the interpolator would see the signal cut off, are skipped.
    const int n = (int) x.size();
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, (double) std::abs (x[(size_t) i]));
    for (int i = half; i + half < n; ++i)
        for (int p = 1; p < factor; ++p)
        {
            const double* h = taps[(size_t) p].data();
            const float* window = x.data() + i - half + 1;
            double sums[4] {};
            for (int k = 0; k < 2 * half; k += 4)
                for (int j = 0; j < 4; ++j)
                    sums[j] += h[k + j] * window[k + j];
            largest = std::max (largest, std::abs (sums[0] + sums[1] + sums[2] + sums[3]));
        }
    return (float) largest;
}
}
