/*
 * Turns the newest 4096 stereo frames into smoothed levels per bin and draws them as a path.
 * update() mixes to mono, applies the window, transforms in place and moves the held levels;
 * createPath() only reads those levels, so it can run several times per update with different
 * areas or ranges. The sample rate stored by update() also gives createPath() its bin spacing,
 * which keeps the two in step.
 */
#include "pages/SpectrumAnalyzer.h"

#include "pages/FrequencyAxis.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
int SpectrumAnalyzer::binAt (double position, int lo, int hi)
{
    // Written as a negation because a comparison with NaN is false, so NaN ends here too. Both
    // limits are tested before the cast, as converting a double outside the range of int is
    // undefined.
    if (! (position >= (double) lo))
        return lo;
    if (position >= (double) hi)
        return hi;
    return (int) position;
}

SpectrumAnalyzer::SpectrumAnalyzer()
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (size - 1));
        sum += window[(size_t) i];
    }
    // Mean 1, so that the window leaves a sine's level as it is.
    const auto scale = (float) (size / sum);
    for (auto& w : window)
        w *= scale;
    // Bin 0 keeps this value, since update() starts at bin 1.
    levels.fill (floorDb);
}

void SpectrumAnalyzer::update (const ScopeBuffer& ring, double newSampleRate)
{
    // A rate of zero would put every bin at 0 Hz.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // The two halves of the transform buffer first serve as the left and right channels. The mono
    // mix then overwrites the left half, and the right half is cleared so that no samples remain
    // in the transform's working space.
    float* left = fftData.data();
    float* right = fftData.data() + size;
    ring.copyLatest (left, right, size);
    for (int i = 0; i < size; ++i)
        left[i] = (left[i] + right[i]) * 0.5f * window[(size_t) i];
    std::fill (right, right + size, 0.0f);

    fft.performFrequencyOnlyForwardTransform (fftData.data());

    for (int k = 1; k < bins; ++k)
    {
        const float magnitude = fftData[(size_t) k] * 4.0f / (float) size;
        const float level = magnitude > 0.0f ? std::max (20.0f * std::log10 (magnitude), floorDb) : floorDb;
        const auto hz = (float) (k * sampleRate / size);
        // The tilt is 0 at 1 kHz, +4.5 dB at 2 kHz and -13.5 dB at 125 Hz. It is added after the
        // floor, so held levels below 1 kHz can sink under floorDb.
        const float tilt = 4.5f * std::log2 (std::max (hz, 1.0f) / 1000.0f);
        const float target = level + tilt;
        auto& held = levels[(size_t) k];
        if (target > held)
            held = target;
        else
            held += (target - held) * 0.25f;
    }
}

juce::Path SpectrumAnalyzer::createPath (juce::Rectangle<float> area, float bottomDb, float topDb, bool closed) const
{
    juce::Path path;
    if (area.getWidth() < 0.0f)
        return path;

    const float left = area.getX(), right = area.getRight(), top = area.getY(), bottom = area.getBottom();
    const double binHz = sampleRate / size;
    const float range = topDb - bottomDb;

    auto levelUnder = [&] (float x) {
        // Each point stands for the 2 px up to the next one, the same step as the drawing loop
        // below.
        const double f0 = axis::frequencyForX (x, area), f1 = axis::frequencyForX (x + 2.0f, area);
        const int b0 = binAt (f0 / binHz, 1, bins - 1);
        const int b1 = binAt (f1 / binHz, b0, bins - 1);
        if (b1 > b0)
        {
            // Several bins under one step: the loudest, so that narrow peaks are not lost.
            float loudest = floorDb;
            for (int b = b0; b <= b1; ++b)
                loudest = std::max (loudest, levels[(size_t) b]);
            return loudest;
        }
        // Both ends fall in one bin, so the level is interpolated to avoid visible stairs at low
        // frequencies. The index stops at bins - 2 because the next bin is read too; position
        // 10.25 gives level 10 plus a quarter of the way to level 11.
        const int i = binAt (f0 / binHz, 1, bins - 2);
        const auto t = (float) std::clamp (f0 / binHz - i, 0.0, 1.0);
        return levels[(size_t) i] + (levels[(size_t) i + 1] - levels[(size_t) i]) * t;
    };
    auto yFor = [&] (float level) {
        if (range == 0.0f)
            return bottom;
        // Levels outside the range run along the edge. From -90 to 0 dB, -45 dB lies at half
        // height.
        return std::clamp (bottom - (level - bottomDb) / range * (bottom - top), top, bottom);
    };

    bool first = true;
    for (float x = left; x <= right; x += 2.0f)
    {
        const float y = yFor (levelUnder (x));
        if (first)
        {
            if (closed)
            {
                path.startNewSubPath (left, bottom);
                path.lineTo (left, y);
            }
            else
            {
                path.startNewSubPath (x, y);
            }
            first = false;
        }
        else
        {
            path.lineTo (x, y);
        }
    }

    if (closed && ! first)
    {
        path.lineTo (right, bottom);
        path.closeSubPath();
    }
    return path;
}
} // namespace xelo
