/*
 * Measures a file in one pass and picks its loudest passage afterwards. process feeds the same
 * samples to the loudness meter and to half-overlapping mono frames, recording an energy for each
 * finished block and frame. finish then finds the loudest run of blocks and sums the frames that
 * fall in it. All audio must have gone through process before finish is called.
 */
#include "assistant/ReferenceFileAnalysis.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
ReferenceFileAnalysis::ReferenceFileAnalysis (double sampleRate)
    : rate (sampleRate), frameLength (bands::frameLength (sampleRate)), hop (frameLength / 2),
      mono ((size_t) frameLength)
{
    meter.prepare (sampleRate);
}

void ReferenceFileAnalysis::process (const float* left, const float* right, int n)
{
    for (int done = 0; done < n;)
    {
        // The meter takes pieces that end where its blocks do, so that each block's energy is kept.
        const int piece = std::min (n - done, meter.blockLength - meter.blockSamples);
        const int blocksBefore = meter.blockCount;
        meter.process (left + done, right + done, piece);
        // A piece never crosses a block's end, so at most one block finishes here and none is
        // missed.
        if (meter.blockCount != blocksBefore)
            blockEnergies.push_back ((float) meter.lastBlockEnergy());

        for (int i = done; i < done + piece; ++i)
        {
            const float sample = (left[i] + right[i]) * 0.5f;
            // A single NaN would otherwise spread through the spectrum of the whole frame.
            mono[(size_t) filled++] = std::isfinite (sample) ? sample : 0.0f;
            if (filled == frameLength)
                analyseFrame();
        }
        done += piece;
    }
}

void ReferenceFileAnalysis::analyseFrame()
{
    // Cleared for each frame so that bandEnergy holds this frame alone when it is copied out.
    analyzer.clear();
    analyzer.add (mono.data(), frameLength, rate);
    auto& energies = frameEnergies.emplace_back();
    std::copy (std::begin (analyzer.bandEnergy), std::end (analyzer.bandEnergy), energies.begin());

    // Frames overlap by half.
    std::copy (mono.begin() + hop, mono.end(), mono.begin());
    filled = frameLength - hop;
}

size_t ReferenceFileAnalysis::loudestStretch (const std::vector<float>& blockEnergies, size_t length) noexcept
{
    if (blockEnergies.size() <= length)
        return 0;

    double sum = 0.0;
    for (size_t b = 0; b < length; ++b)
        sum += blockEnergies[b];
    double loudest = sum;
    size_t first = 0;
    for (size_t b = length; b < blockEnergies.size(); ++b)
    {
        // Slides the window by one block: for energies 1, 3, 3, 1 and length 2 the sums are 4, 6,
        // 4, and the result is 1. The strict comparison keeps the earliest of equals.
        sum += (double) blockEnergies[b] - blockEnergies[b - length];
        if (sum > loudest)
        {
            loudest = sum;
            first = b - length + 1;
        }
    }
    return first;
}

ReferenceFileAnalysis::Result ReferenceFileAnalysis::finish()
{
    Result result;
    result.integratedLufs = meter.integrated.load();

    // The passage in samples: the loudest stretch of blocks, or everything.
    const auto stretch = (size_t) std::lround (passageSeconds * rate / meter.blockLength);
    // These bounds let every frame through when the file is no longer than the passage.
    double from = 0.0, to = HUGE_VAL;
    if (blockEnergies.size() > stretch)
    {
        const auto first = loudestStretch (blockEnergies, stretch);
        from = (double) first * meter.blockLength;
        to = (double) (first + stretch) * meter.blockLength;
    }

    // Summed as the analyser sums frames, so that the band levels are its own.
    analyzer.clear();
    for (size_t i = 0; i < frameEnergies.size(); ++i)
    {
        // Frame i starts at i * hop, so its middle can be compared with block positions, both
        // counted in samples from the start.
        const double middle = (double) i * hop + 0.5 * frameLength;
        if (middle < from || middle >= to)
            continue;
        for (int band = 0; band < bands::bandCount; ++band)
            analyzer.bandEnergy[band] += frameEnergies[i][(size_t) band];
        ++analyzer.frames;
    }
    result.levels = bands::bandLevels (analyzer);
    result.frames = analyzer.frames;
    return result;
}
}
