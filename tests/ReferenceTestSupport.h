#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <complex>

namespace xelo::test
{
// The committed M4A and MP3 were made with FFmpeg from this signal: two seconds at 44.1 kHz,
// a 440 Hz sine on the left and a 1 kHz sine on the right, both of amplitude 0.5 (the Apple
// Lossless M4A holds its first quarter of a second, the one with a 16 by 16 video track beside
// the sound its first half second).
inline constexpr double fixtureRate = 44100.0;
inline constexpr int fixtureFrames = 88200;

// The three results of a reference that does not load.
inline const juce::String unreadable =
    "That file could not be read. WAV, AIFF and FLAC always work; MP3 and M4A work on Mac and Windows.";
inline const juce::String tooShort = "That file is shorter than a second.";
inline const juce::String silent = "That file is silent.";

inline float fixtureSample (int channel, int frame)
{
    const double frequency = channel == 0 ? 440.0 : 1000.0;
    return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * frame / fixtureRate));
}

inline juce::File fixture (const char* name)
{
    return juce::File (TORLYN_TEST_FIXTURES).getChildFile (name);
}

// Amplitude of the sine at `frequency` in samples [start, start + count) of a channel,
// Hann-windowed so that a loud tone elsewhere does not leak into a quiet one.
inline double toneAmplitude (const float* samples, int start, int count, double frequency, double rate)
{
    const double pi = juce::MathConstants<double>::pi;
    std::complex<double> sum;
    double weights = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / count);
        sum += w * (double) samples[start + i] * std::polar (1.0, -2.0 * pi * frequency * i / rate);
        weights += w;
    }
    return 2.0 * std::abs (sum) / weights;
}
}
