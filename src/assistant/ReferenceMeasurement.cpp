/*
 * Measures loudness and band energies of audio arriving in pieces of any length. Each add call
 * runs the samples through the meter, then through half-overlapping mono frames, with metered and
 * framed carrying the position between calls.
 */
#include "assistant/ReferenceMeasurement.h"

#include <algorithm>

namespace xelo
{
ReferenceMeasurement::ReferenceMeasurement (double sampleRate)
    : rate (sampleRate), frameLength (bands::frameLength (sampleRate)), hop (frameLength / 2), frame ((size_t) frameLength)
{
    meter.prepare (rate);
}

void ReferenceMeasurement::add (const float* left, const float* right, int n)
{
    // Chunks that start where they would in one pass over the file.
    for (int done = 0; done < n;)
    {
        // A call that stopped 100 samples into a chunk makes the next one take at most
        // loudnessChunk - 100 first.
        const int chunk = std::min (n - done, loudnessChunk - (int) (metered % loudnessChunk));
        meter.process (left + done, right + done, chunk);
        metered += chunk;
        done += chunk;
    }

    for (int i = 0; i < n;)
    {
        const int take = std::min (n - i, frameLength - framed);
        for (int k = 0; k < take; ++k)
            frame[(size_t) (framed + k)] = (left[i + k] + right[i + k]) * 0.5f;
        framed += take;
        i += take;

        if (framed == frameLength)
        {
            analyzer.add (frame.data(), frameLength, rate);
            std::copy (frame.begin() + hop, frame.end(), frame.begin());
            // The kept half counts as filled, so the next frame starts hop samples later.
            framed -= hop;
        }
    }
}
} // namespace xelo
