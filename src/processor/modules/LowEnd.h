#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/EdgeGlide.h"
#include "processor/dsp/TransientDetector.h"
#include "processor/meters/ActivityMeter.h"

namespace xelo
{
// Shapes punch and sustain of the band below a crossover frequency (kick and bass),
// with a sub shelf below 50 Hz and even harmonics generated from the rectified band.
class LowEnd
{
public:
    ActivityMeter activityDb; // largest |shaping gain| since the page last took it

    void prepare (double sampleRate) noexcept;

    // Design only what changed; filter states keep running. The first frequency after prepare
    // is designed at once; after that the split glides to a new one while the module runs.
    void setFrequency (float hz) noexcept;
    void setSubLevel (float db) noexcept;

    void process (float* first, float* second, int n) noexcept;

    double sampleRate = 44100.0;
    float designedFrequency = -1.0f;
    EdgeGlide frequencyGlide;
    int samplesToStep = 0; // until the glide's next step
    float designedSubDb = -100.0f;

    float punch = 0.0f;     // -1 to 1
    float sustain = 0.0f;   // -1 to 1
    float harmonics = 0.0f; // 0 to 1

    enum Section
    {
        lowPass1 = 0,  // two per channel
        lowPass2 = 2,
        highPass1 = 4, // two per channel
        highPass2 = 6,
        subShelf1 = 8,
        subShelf2 = 9,
        harmonicsHighPass = 10,
        harmonicsLowPass = 11,
        numSections = 12
    };
    BiquadSection sections[numSections];

    TransientDetector detector;
    float gainSmoothing = 0.0f;

    bool processFirst = true, processSecond = true;

private:
    bool designSplit() noexcept; // true when it redesigned
    void designHarmonics (float hz) noexcept;

    template <typename Functions>
    void processWith (float* first, float* second, int n) noexcept;
};
}
