/*
 * Adds up the power of windowed frames in third-octave bands, then reads it back as a mean per
 * frame. Keep one sample rate between clears, since the sums don't record which bins fed them.
 */
#include "processor/meters/BandAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace xelo::bands
{
Analyzer::Analyzer() : frame ((size_t) frameSize), spectrum ((size_t) frameSize) {}

void Analyzer::clear() noexcept
{
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0);
    frames = 0;
}

void Analyzer::binRange (int band, double sampleRate, int& lo, int& hi) noexcept
{
    constexpr int lastBin = frameSize / 2 - 1;
    const double fc = centreFrequency (band);
    const double binWidth = sampleRate / frameSize;

    lo = (int) std::ceil (fc / edgeFactor / binWidth);
    hi = (int) std::floor (fc * edgeFactor / binWidth);
    // At 96 kHz band 1 (31.25 Hz) spans bins 2.38 to 2.99, giving lo 3 and hi 2, so it takes bin
    // 3.
    if (hi < lo) // bands narrower than a bin take the nearest one
        lo = hi = (int) std::lround (fc / binWidth);

    // Leaves out DC and half the rate; a band wholly above half the rate reads bin 4095 alone.
    lo = juce::jlimit (1, lastBin, lo);
    hi = juce::jlimit (lo, lastBin, hi);
}

void Analyzer::add (const float* samples, double sampleRate) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    // The complex transform: the FFT engines run it without taking memory, as the audio thread needs.
    for (int i = 0; i < frameSize; ++i)
        frame[(size_t) i] = { samples[i] * (0.5f - 0.5f * std::cos (twoPi * (float) i / (float) (frameSize - 1))), 0.0f };
    fft.perform (frame.data(), spectrum.data(), false);

    for (int band = 0; band < bandCount; ++band)
    {
        int lo = 0, hi = 0;
        binRange (band, sampleRate, lo, hi);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
        {
            const double magnitude = std::abs (spectrum[(size_t) k]);
            sum += magnitude * magnitude;
        }
        bandEnergy[band] += sum;
    }

    ++frames;
}

double Analyzer::levelDb (int band) const noexcept
{
    // With no frames added, the divisor of 1 and the tiny offset give -200 dB instead of a
    // division by zero or minus infinity.
    return 10.0 * std::log10 (bandEnergy[band] / std::max (frames, 1) + 1.0e-20);
}
}
