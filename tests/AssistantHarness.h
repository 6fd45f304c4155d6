#pragma once

#include "ProcessorTestSupport.h"

#include "assistant/BandLevels.h"
#include "assistant/OctaveLevels.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>

// Drives the assistant as the app would, without a timer or a message loop: audio through
// processBlock in device blocks, and the processor's timer tick after every 50 ms of audio.
namespace xelo::test
{
inline void scale (Stereo& material, float gain)
{
    for (auto* channel : { &material.left, &material.right })
        for (auto& sample : *channel)
            sample *= gain;
}

// Stereo noise, periodic over its length so that it loops without a seam, whose third-octave
// bands hold the given levels in dB (as the band analyser measures them, up to one offset for
// all bands), peaking at 0.5. Left and right are independent.
inline Stereo shapedNoise (const bands::Levels& levels, double rate, int seed, int order = 17)
{
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    juce::Random random (seed);
    Stereo out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };

    // Bin k belongs to the band whose edges (a sixth of an octave either side) hold it. A third
    // of an octave beyond the outer bands goes on as they do, as music does, so that the
    // analyser's window spreads as much into them as out of them.
    std::vector<int> bandOfBin ((size_t) n / 2, -1);
    int binsInBand[bands::bandCount] {};
    for (int k = 1; k < n / 2; ++k)
    {
        const double f = k * rate / n;
        const int band = (int) std::floor (3.0 * std::log2 (f / 1000.0) + 16.5);
        if (band >= -1 && band <= bands::bandCount)
            bandOfBin[(size_t) k] = juce::jlimit (0, bands::bandCount - 1, band);
        if (band >= 0 && band < bands::bandCount)
            ++binsInBand[band];
    }

    for (auto* channel : { &out.left, &out.right })
    {
        std::vector<std::complex<float>> spectrum ((size_t) n), time ((size_t) n);
        for (int k = 1; k < n / 2; ++k)
        {
            const int band = bandOfBin[(size_t) k];
            if (band < 0)
                continue;
            const double power = std::pow (10.0, levels[(size_t) band] / 10.0) / binsInBand[band];
            const double phase = random.nextDouble() * juce::MathConstants<double>::twoPi;
            spectrum[(size_t) k] = std::polar ((float) std::sqrt (power), (float) phase);
            spectrum[(size_t) (n - k)] = std::conj (spectrum[(size_t) k]);
        }
        fft.perform (spectrum.data(), time.data(), true);
        for (int i = 0; i < n; ++i)
            (*channel)[(size_t) i] = time[(size_t) i].real();
    }

    float peak = 1.0e-20f;
    for (const auto* channel : { &out.left, &out.right })
        for (const float sample : *channel)
            peak = std::max (peak, std::abs (sample));
    scale (out, 0.5f / peak);
    return out;
}

// Band levels whose octaves lie at the given octave levels, each octave's power shared equally by its three bands.
inline bands::Levels levelsForOctaves (const bands::OctaveLevels& octaves)
{
    bands::Levels levels {};
    for (int band = 0; band < bands::bandCount; ++band)
        levels[(size_t) band] = octaves[(size_t) (band / 3)] - 10.0f * std::log10 (3.0f);
    return levels;
}

struct AssistantHarness
{
    static constexpr double defaultRate = 48000.0;

    const double rate;
    const int block;       // 10 ms
    const int tickSamples; // 50 ms

    XeloMasterProcessor processor;
    Stereo material;
    size_t position = 0;
    Stereo recorded;
    bool recording = false;

    explicit AssistantHarness (double deviceRate = defaultRate)
        : rate (deviceRate), block ((int) std::lround (deviceRate / 100.0)), tickSamples ((int) std::lround (deviceRate / 20.0))
    {
        processor.prepareToPlay (rate, block);
    }

    // Plays the material in a loop (or silence without any) for n samples.
    void play (int n)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < n; done += block)
        {
            const int count = std::min (block, n - done);
            buffer.setSize (2, count, false, false, true);
            for (int i = 0; i < count; ++i)
            {
                const bool sound = material.size() > 0;
                buffer.setSample (0, i, sound ? material.left[position] : 0.0f);
                buffer.setSample (1, i, sound ? material.right[position] : 0.0f);
                if (sound)
                    position = (position + 1) % (size_t) material.size();
            }
            processor.processBlock (buffer, midi);
            if (recording)
                for (int i = 0; i < count; ++i)
                {
                    recorded.left.push_back (buffer.getSample (0, i));
                    recorded.right.push_back (buffer.getSample (1, i));
                }
        }
    }

    void tick()
    {
        play (tickSamples);
        processor.timerCallback();
    }

    // Ticks until the assistant leaves its busy states; returns the ticks taken, or -1.
    int runUntilSettled (int maxTicks)
    {
        for (int t = 1; t <= maxTicks; ++t)
        {
            tick();
            if (processor.assistantState == 0 || processor.assistantState == 5)
                return t;
        }
        return -1;
    }

    float value (const juce::String& identifier) const
    {
        return processor.parameters.getRawParameterValue (identifier)->load();
    }
};
}
