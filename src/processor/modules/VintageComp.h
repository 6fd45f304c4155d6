#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/DcBlocker.h"
#include "processor/meters/ActivityMeter.h"

namespace xelo
{
// Single-band compressor with a side-chain low cut and three models: Glue (peak,
// feed-forward, slower release after long compression), Opto (RMS, attack no faster
// than 8 ms, two-stage release) and Vari-Mu (RMS, feedback, saturation that grows with
// the reduction).
class VintageComp
{
public:
    ActivityMeter gainReductionDb; // largest since the page last took it

    enum Model
    {
        glue = 0,
        opto = 1,
        variMu = 2
    };

    struct Settings
    {
        int model = glue;
        float thresholdDb = -18.0f;
        float ratio = 2.0f;
        float attackMs = 10.0f;
        float releaseMs = 300.0f;
        float makeupDb = 0.0f;
        float mixPercent = 100.0f;
        float highPassHz = 90.0f;
    };

    void prepare (double sampleRate) noexcept;
    void set (const Settings& settings) noexcept; // redesigns the side-chain only when its frequency changed
    void process (float* first, float* second, int n) noexcept;

    double sampleRate = 44100.0;
    BiquadSection sideChain[2];
    int model = glue;
    float thresholdDb = -18.0f;
    float ratio = 2.0f;
    float kneeDb = 6.0f;
    float makeup = 1.0f;
    float mix = 1.0f;
    float attack = 0.0f, release = 0.0f;
    float fastRelease = 0.0f, slowRelease = 0.0f;
    float rise = 0.0f;
    float meanSquareSmoothing = 0.0f;
    float envelopeDb = 0.0f;
    float slowEnvelopeDb = 0.0f;
    float meanSquare = 0.0f;
    float designedHighPass = -1.0f;
    float gainedSamples[2] {};
    DcBlocker<float> dcBlockers[2]; // after the Vari-Mu's saturation
    bool processFirst = true, processSecond = true;

private:
    void clearBadStates() noexcept;

    template <typename Functions>
    void processWith (float* first, float* second, int n) noexcept;
    template <typename Functions>
    void processFeedback (float* first, float* second, int n) noexcept;

    float detect (float first, float second) noexcept;
    float average (float detector) noexcept;
    float smoothReduction (float reductionDb) noexcept;
};
}
