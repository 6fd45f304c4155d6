#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace xelo::bands
{
inline constexpr int frameSize = 8192;
inline constexpr int bandCount = 30;
inline constexpr float edgeFactor = 1.122462f; // a sixth of an octave each way

// Centre of third-octave band i: 1000 Hz at band 16.
inline float centreFrequency (int band) noexcept
{
    return 1000.0f * std::pow (2.0f, (float) (band - 16) / 3.0f);
}

// Sums the squared FFT magnitudes of each third-octave band over Hann-windowed mono frames.
class Analyzer
{
public:
    Analyzer();

    void clear() noexcept;

    // One frame of exactly frameSize mono samples.
    void add (const float* samples, double sampleRate) noexcept;

    // The band's mean level over the added frames, dB.
    double levelDb (int band) const noexcept;

    // FFT bins lo to hi (inclusive) that band sums at a rate.
    static void binRange (int band, double sampleRate, int& lo, int& hi) noexcept;

    double bandEnergy[bandCount] {};
    int frames = 0;

private:
    juce::dsp::FFT fft { 13 };
    std::vector<juce::dsp::Complex<float>> frame, spectrum;
};
}
