#pragma once

#include "processor/meters/BandAnalyzer.h"
#include "processor/meters/LoudnessMeter.h"

#include <vector>

namespace xelo
{
// The loudness and the band spectrum of a reference file, measured while the file is read:
// fed its frames in order, in pieces of any length, it measures exactly what one pass over
// the whole file would. Loudness: a meter prepared for the file's rate, fed 4096 frames at a
// time. Spectrum: frames of bands::frameLength (rate) mono samples, (left + right) / 2, every
// half frame from the start, as long as a whole frame fits.
class ReferenceMeasurement
{
public:
    explicit ReferenceMeasurement (double sampleRate);

    void add (const float* left, const float* right, int n);

    // Gated integrated loudness of everything added, LUFS.
    float integratedLufs() const { return meter.integrated.load(); }
    const bands::Analyzer& spectrum() const { return analyzer; }

private:
    static constexpr int loudnessChunk = 4096;

    double rate;
    int frameLength, hop;
    LoudnessMeter meter;
    bands::Analyzer analyzer;
    std::vector<float> frame;
    int framed = 0;          // mono samples waiting in `frame`
    juce::int64 metered = 0; // frames given to the meter
};
} // namespace xelo
