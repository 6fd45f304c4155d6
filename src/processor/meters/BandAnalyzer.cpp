#include "processor/meters/BandAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace xelo::bands
{
namespace
{
// Padded to twice its length, a frame's power spectrum lies on bins closer together than its
// window resolves, so a sum between exact edges follows the music and not the bin grid.
constexpr int padding = 2;

// The longest frame: 768 kHz, the highest rate a file may have.
constexpr int longestFrame = 1 << 17;

float hann (int i, int count) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    return 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) (count - 1));
}

double windowEnergy (int count) noexcept
{
    double energy = 0.0;
    for (int i = 0; i < count; ++i)
        energy += (double) hann (i, count) * hann (i, count);
    return energy;
}
} // namespace

int frameLength (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return frameSize;
    return (int) std::clamp (std::lround (sampleRate * frameSize / frameRate), 16L, (long) longestFrame);
}

Analyzer::Analyzer() { prepare (frameSize, frameRate); }

void Analyzer::clear() noexcept
{
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0);
    frames = 0;
}

void Analyzer::prepare (int count, double sampleRate)
{
    length = count;
    rate = sampleRate;

    int order = 1;
    while ((1 << order) < padding * count)
        ++order;
    if (size != 1 << order)
    {
        size = 1 << order;
        fft = std::make_unique<juce::dsp::FFT> (order);
        frame.assign ((size_t) size, {});
        spectrum.assign ((size_t) size, {});
    }

    window.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
        window[(size_t) i] = hann (i, count);

    // A band's sum grows with the transform's size and the window's energy: scaled to the sums
    // of an unpadded 8192-sample frame, the readings at 48 kHz stay what they have always been.
    static const double referenceEnergy = windowEnergy (frameSize);
    scale = (double) frameSize * referenceEnergy / ((double) size * windowEnergy (count));

    // Bin k covers (k - 1/2) to (k + 1/2) bin widths; the DC and Nyquist bins belong to no band.
    const double binWidth = sampleRate / size;
    const int lastBin = size / 2 - 1;
    const double top = (lastBin + 0.5) * binWidth;
    for (int band = 0; band < bandCount; ++band)
    {
        auto& s = spans[band];
        const double lo = edgeFrequency (band), hi = std::min (edgeFrequency (band + 1), top);
        if (hi <= lo)
        {
            s = {};
            continue;
        }
        s.first = std::max (1, (int) std::floor (lo / binWidth + 0.5));
        s.last = std::min (lastBin, (int) std::floor (hi / binWidth + 0.5));
        if (s.first == s.last)
        {
            s.firstWeight = s.lastWeight = (hi - lo) / binWidth;
            continue;
        }
        s.firstWeight = s.first + 0.5 - lo / binWidth;
        s.lastWeight = hi / binWidth - (s.last - 0.5);
    }
}

void Analyzer::add (const float* samples, int count, double sampleRate)
{
    jassert (count >= 16 && count <= longestFrame);
    if (count != length || sampleRate != rate)
        prepare (count, sampleRate);

    for (int i = 0; i < count; ++i)
        frame[(size_t) i] = { samples[i] * window[(size_t) i], 0.0f };
    std::fill (frame.begin() + count, frame.end(), juce::dsp::Complex<float> {});
    // The complex transform: the FFT engines run it without taking memory.
    fft->perform (frame.data(), spectrum.data(), false);

    for (int band = 0; band < bandCount; ++band)
    {
        const auto& s = spans[band];
        double sum = 0.0;
        for (int k = s.first; k <= s.last; ++k)
        {
            const double weight = k == s.first ? s.firstWeight : k == s.last ? s.lastWeight : 1.0;
            sum += weight * (double) std::norm (spectrum[(size_t) k]);
        }
        bandEnergy[band] += sum * scale;
    }

    ++frames;
}

void Analyzer::addNewest (const ScopeBuffer& ring, double sampleRate, float* left, float* right)
{
    // The ring is read while the audio thread writes it: a torn frame is accepted.
    const int count = std::min (frameLength (sampleRate), ScopeBuffer::size);
    ring.copyLatest (left, right, count);
    for (int i = 0; i < count; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
    add (left, count, sampleRate);
}

double Analyzer::levelDb (int band) const noexcept
{
    // With no frames added, the divisor of 1 and the tiny offset give -200 dB instead of a
    // division by zero or minus infinity.
    return 10.0 * std::log10 (bandEnergy[band] / std::max (frames, 1) + 1.0e-20);
}
}
