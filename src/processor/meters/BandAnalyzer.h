#pragma once

#include "processor/meters/ScopeBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

namespace xelo::bands
{
inline constexpr int bandCount = 30;

// A frame lasts as long at every rate, 8192 samples at 48 kHz (170.7 ms): every band then sees
// the same stretch of music with the same spectral detail, and a file and the live input at
// different rates measure alike.
inline constexpr int frameSize = 8192;
inline constexpr double frameRate = 48000.0;

// Centre of third-octave band i: 1000 Hz at band 16.
inline float centreFrequency (int band) noexcept
{
    return 1000.0f * std::pow (2.0f, (float) (band - 16) / 3.0f);
}

// Where band i begins, a sixth of an octave below its centre (i = 0..30): each band ends where
// the next begins, so the bands share out every bin between them.
inline double edgeFrequency (int edge) noexcept
{
    return 1000.0 * std::pow (2.0, ((double) edge - 16.5) / 3.0);
}

// Samples of one frame at a rate.
int frameLength (double sampleRate) noexcept;

// Sums the energy of each third-octave band over Hann-windowed mono frames. A band holds its
// bins between its exact edges and the part of each edge bin that lies inside, and a frame is
// transformed padded to twice its length, so that even a band narrower than a bin reads the
// music's energy there instead of whichever bin lies nearest. The sums are scaled to what they
// would be at 48 kHz, whatever the rate and the frame's length.
class Analyzer
{
public:
    Analyzer();

    void clear() noexcept;

    // One frame of `count` mono samples: frameLength (sampleRate), or fewer where no more are at
    // hand. A new length or rate prepares the transform first, which allocates: message thread
    // only.
    void add (const float* samples, int count, double sampleRate);

    // The newest frame of a scope ring as mono, (left + right) / 2, copied through two work
    // buffers of ScopeBuffer::size samples; at a rate whose frame is longer than the ring, the
    // ring's length.
    void addNewest (const ScopeBuffer& ring, double sampleRate, float* left, float* right);

    // The band's mean level over the added frames, dB.
    double levelDb (int band) const noexcept;

    double bandEnergy[bandCount] {};
    int frames = 0;

private:
    // The bins a band holds: from `first` to `last`, whole except for the two edge bins, which
    // count with the part of them that lies inside the band.
    struct Span
    {
        int first = 1, last = 0;
        double firstWeight = 0.0, lastWeight = 0.0;
    };

    void prepare (int count, double sampleRate);

    int length = 0, size = 0;
    double rate = 0.0, scale = 1.0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<juce::dsp::Complex<float>> frame, spectrum;
    Span spans[bandCount];
};
}
