#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/modules/EqBandSettings.h"

namespace xelo
{
// Filters and dynamic state of one equaliser band.
struct EqBandState
{
    // 0 and 1: first and second stage on the mid signal, 2 and 3 on the side; all four
    // always hold the same coefficients.
    BiquadSection sections[4];
    // 0 on the mid signal, 1 on the side.
    BiquadSection detectors[2];
    float envelope = 0.0f;     // linear amplitude
    float dynamicGain = 0.0f;  // dB, last computed
    float appliedGain = 0.0f;  // dB, what the sections' coefficients contain

    // Designs the band's filter with its static gain plus a dynamic change; the states stay.
    void design (const EqBandSettings& settings, double sampleRate, float dynamicChangeDb) noexcept;

    // The detector listens to the band's own region: a low-pass under a low shelf, a
    // high-pass over a high shelf, a 0 dB band-pass otherwise. The states stay.
    void designDetector (const EqBandSettings& settings, double sampleRate) noexcept;

    // Level of the detector envelope mapped to the dynamic change: none at or below the
    // threshold, the full range 12 dB above it.
    static float dynamicChangeDb (float envelope, const EqBandSettings& settings) noexcept;

    void clear() noexcept;
};
}
