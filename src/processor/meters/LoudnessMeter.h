#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/meters/TruePeakDetector.h"

#include <atomic>
#include <cstdint>

namespace xelo
{
// Momentary, short-term and gated integrated loudness of a stereo signal, with its largest
// true peak. Written by one thread through process; the four results may be read anywhere.
class LoudnessMeter
{
public:
    static constexpr float noValue = -100.0f;
    static constexpr int ringBlocks = 30;
    static constexpr int bins = 800;

    std::atomic<float> momentary { noValue };
    std::atomic<float> shortTerm { noValue };
    std::atomic<float> integrated { noValue };
    std::atomic<float> truePeak { 0.0f }; // linear, largest since the last reset

    // Designs the K-weighting for the rate and starts a new measurement.
    void prepare (double newSampleRate) noexcept;

    void process (const float* left, const float* right, int n) noexcept;

    // Any thread; the measurement restarts at the start of the next process call.
    void requestReset() noexcept { resetRequested.store (1); }

    // The K-weighted mean square of the last 100 ms gating block completed (blockCount counts them).
    double lastBlockEnergy() const noexcept { return blocks[(blockPosition + ringBlocks - 1) % ringBlocks]; }

    double sampleRate = 44100.0;
    BiquadSection filters[4]; // shelf left, shelf right, high-pass left, high-pass right
    TruePeakDetector detector;
    double blocks[ringBlocks] {};
    int blockPosition = 0;
    int blockCount = 0;
    int blockLength = 4410;
    int blockSamples = 0;
    double blockEnergy = 0.0;
    std::int64_t histogramCounts[bins] {};
    double histogramEnergies[bins] {};
    std::atomic<std::uint8_t> resetRequested { 0 };

private:
    void clearMeasurement() noexcept;
    static constexpr int runLength = 128;
    static void screenRun (const float* left, const float* right, int n, float* l, float* r) noexcept;
    float measure (const float* left, const float* right, const float* peakL, const float* peakR, int n,
                   float peak) noexcept;
    void completeBlock() noexcept;
    float integratedLoudness() const noexcept;
};
}
