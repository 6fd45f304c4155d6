#pragma once

#include "processor/dsp/Crossover3.h"
#include "processor/meters/ActivityMeter.h"

namespace xelo
{
// Three-band compressor: peak detection per band, a shared soft knee, makeup per band,
// and a mix with the unprocessed bands.
class MultibandDynamics
{
public:
    ActivityMeter gainReductionDb[3]; // per band, largest since the page last took it
    ActivityMeter detectorPeak[3];    // per band, the largest value its detector compared with the threshold (linear)

    void prepare (double sampleRate) noexcept;
    void setBand (int band, float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb) noexcept;
    void process (float* first, float* second, int n) noexcept;

    struct BandSettings
    {
        float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 0.0f, releaseMs = 0.0f, makeupDb = 0.0f;
    };

    double sampleRate = 44100.0;
    Crossover3 crossover;
    BandSettings bands[3];
    float attackCoefficients[3] {};
    float releaseCoefficients[3] {};
    float makeupFactors[3] { 1.0f, 1.0f, 1.0f };
    float envelopesDb[3] {}; // smoothed reduction, 0 or more
    float kneeDb = 6.0f;
    float mix = 1.0f; // 1 fully compressed, 0 unprocessed bands
    bool processFirst = true, processSecond = true;

private:
    template <typename Functions, typename Glide>
    void processWith (float* first, float* second, int n) noexcept;
};
}
