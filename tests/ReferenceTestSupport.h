#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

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

// The three results of a reference that does not load. The first names every format this build
// reads, all of them on Linux too.
inline const juce::String unreadable = "That file could not be read. WAV, AIFF, FLAC, Ogg, MP3 and M4A files can be loaded; "
                                       "this one may be damaged or in another format.";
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

// A folder of its own for the files a test writes.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    // Under the test's own HOME: ctest runs many test processes at once, and two of them picking
    // the same free name in the shared temporary folder would delete each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("torlyn-reference", "", false);
};

// Writes audio made by `sample` (channel, frame) with one of the framework's writers.
template <typename Sample>
juce::File writeAudio (const juce::File& file, juce::AudioFormat& format, double rate, int channels, int frames, int bits,
                       Sample&& sample)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, sample (ch, i));

    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), rate, (unsigned int) channels, bits, {}, format.getQualityOptions().isEmpty() ? 0 : 5));
    EXPECT_NE (writer, nullptr) << file.getFullPathName();
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}
}
