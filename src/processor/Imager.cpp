/*
 * Widens or narrows a stereo signal in place by splitting it into bands, rebuilding centre and
 * side from them and turning the two back into left and right. prepareImager must come first for a
 * new rate, then updateImager, which loads the settings and designs the bass filter that
 * processImager runs.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

// The imager: the side signal of three crossover bands scaled by their widths, and an
// optional high-pass on the summed side that makes the bass mono.
namespace xelo
{
void XeloMasterProcessor::prepareImager (double sampleRate)
{
    imagerSampleRate = sampleRate;
    imagerCrossover.prepare (sampleRate);
    for (auto& section : monoBassFilter)
        section.reset();
    // No real frequency equals this, so the next updateImager designs the filter for the new rate.
    monoBassFreq = -1.0f;
}

void XeloMasterProcessor::updateImager()
{
    const auto& p = paramRefs.img;
    imagerCrossover.setFrequencies (p.xover1.get(), p.xover2.get());
    // A width of 0 gives factor 1 and leaves the band as it is, -100 gives 0 (mono) and 100 gives
    // 2.
    for (int k = 0; k < 3; ++k)
        imagerWidths[k] = std::clamp (1.0f + p.width[k].get() / 100.0f, 0.0f, 2.0f);
    monoBassOn = p.monoOn.isOn();

    const float frequency = p.monoFreq.get();
    if (frequency != monoBassFreq)
    {
        monoBassFreq = frequency;
        BiquadCoeffs coeffs;
        coeffs.makeButterworth (true, imagerSampleRate, frequency);
        // The same design runs twice in a row for a steeper slope, 6 dB down at the set frequency.
        // Only coefficients are replaced, so the running states carry on.
        for (auto& section : monoBassFilter)
            section.coeffs = coeffs;
    }
}

void XeloMasterProcessor::processImager (float* left, float* right, int n) noexcept
{
    imagerCrossover.withGlide ([&] (auto glide)
    {
        auto kernel = [&]
        {
            const float w1 = imagerWidths[0], w2 = imagerWidths[1], w3 = imagerWidths[2];
            Crossover3::Lanes lanes (imagerCrossover);
            Crossover3::Bands split;
            const auto& [low, mid, high] = split.bands; // each [channel][sample]

            // The split buffers have a fixed capacity, so longer blocks go through in pieces.
            for (int start = 0; start < n; start += Crossover3::Bands::capacity)
            {
                const int count = std::min (n - start, Crossover3::Bands::capacity);
                float* const l = left + start;
                float* const r = right + start;
                lanes.split (l, r, count, split, decltype (glide) {});

                for (int i = 0; i < count; ++i)
                {
                    // For left 1 and right 0.5 in one band the side is 0.25 and the centre 0.75; a
                    // factor of 2 makes the side 0.5 and the outputs 1.25 and 0.25.
                    float side = (low[0][i] - low[1][i]) * 0.5f * w1;
                    side = side + (mid[0][i] - mid[1][i]) * 0.5f * w2;
                    side = side + (high[0][i] - high[1][i]) * 0.5f * w3;
                    if (monoBassOn)
                        side = monoBassFilter[1].process (monoBassFilter[0].process (side));

                    // The centre is summed from the bands, not taken from the input, so that it
                    // has the same crossover phase as the side.
                    float centre = (low[0][i] + low[1][i]) * 0.5f;
                    centre = centre + (mid[0][i] + mid[1][i]) * 0.5f;
                    centre = centre + (high[0][i] + high[1][i]) * 0.5f;

                    l[i] = centre + side;
                    r[i] = centre - side;
                }
            }
        };
        simd::run (kernel);
    });
}
}
