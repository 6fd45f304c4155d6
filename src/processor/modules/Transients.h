#pragma once

#include "processor/dsp/Crossover3.h"
#include "processor/dsp/TransientDetector.h"
#include "processor/meters/ActivityMeter.h"

namespace xelo
{
// Three-band transient shaper: each band of a Linkwitz-Riley split has its own
// envelope pair, timed for kicks, snares and hats.
class Transients
{
public:
    // Per band (low, mid, high): the shaping gain in dB of largest magnitude since the
    // page last took it, sign kept.
    ActivityMeter activityDb[3];

    void prepare (double sampleRate) noexcept;
    void process (float* first, float* second, int n) noexcept;

    double sampleRate = 44100.0;
    Crossover3 crossover;
    TransientDetector detectors[3];
    float attackAmount[3] {};  // -1 to 1
    float sustainAmount[3] {}; // -1 to 1
    float gainSmoothing = 0.0f;
    bool processFirst = true, processSecond = true;

private:
    template <typename Functions, typename Glide>
    void processWith (float* first, float* second, int n) noexcept;
};
}
