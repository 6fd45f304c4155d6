#pragma once

#include "processor/meters/ScopeBuffer.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace xelo
{
// The spectrum of a scope ring as smoothed dB levels per FFT bin, tilted by 4.5 dB per octave
// around 1 kHz so that a mix with a natural balance reads flat. Levels rise at once and fall a
// quarter of the distance per update. Message thread only.
class SpectrumAnalyzer
{
public:
    static constexpr int order = 12;
    static constexpr int size = 1 << order; // 4096-point transform
    static constexpr int bins = size / 2;
    static constexpr float floorDb = -120.0f;

    SpectrumAnalyzer();

    // One step from the ring's newest frames, read without a lock: a torn frame is accepted.
    void update (const ScopeBuffer& ring, double newSampleRate);

    // The levels over area on the frequency axis, bottomDb at the bottom edge and topDb at the
    // top. Closed: an area to fill down to the bottom edge; open: the line alone.
    juce::Path createPath (juce::Rectangle<float> area, float bottomDb, float topDb, bool closed) const;

    // A bin index from a position in bins, truncated and held to lo..hi; a position that is
    // not a number gives lo, so that no cast ever sees one.
    static int binAt (double position, int lo, int hi);

    juce::dsp::FFT fft { order };
    std::array<float, size> window;
    std::array<float, 2 * size> fftData {};
    std::array<float, bins> levels; // bin 0 (DC) is never measured
    double sampleRate = 44100.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
} // namespace xelo
