/*
 * Designs the filters of one equaliser band and maps its detector level to a gain change in dB.
 * That change is an input of design, which adds it to the static gain and notes it in appliedGain.
 */
#include "processor/modules/EqBandState.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
void EqBandState::design (const EqBandSettings& settings, double sampleRate, float dynamicChangeDb) noexcept
{
    BiquadCoeffs coeffs;
    coeffs.make ((EqType) settings.type, sampleRate, settings.freq, settings.q,
                 (double) (settings.gain + dynamicChangeDb));
    for (auto& section : sections)
        section.coeffs = coeffs;
    appliedGain = dynamicChangeDb;
}

void EqBandState::designDetector (const EqBandSettings& settings, double sampleRate) noexcept
{
    BiquadCoeffs coeffs;
    const auto type = (EqType) settings.type;
    if (type == EqType::lowShelf)
        coeffs.make (EqType::highCut, sampleRate, settings.freq, 0.71, 0.0);
    else if (type == EqType::highShelf)
        coeffs.make (EqType::lowCut, sampleRate, settings.freq, 0.71, 0.0);
    else
        coeffs.makeBandPass (sampleRate, settings.freq, std::clamp ((double) settings.q, 0.5, 6.0));

    for (auto& detector : detectors)
        detector.coeffs = coeffs;
}

float EqBandState::dynamicChangeDb (float envelope, const EqBandSettings& settings) noexcept
{
    // A silent, negative or NaN envelope takes the -120 dB floor, as it has no usable logarithm.
    const float level = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -120.0f) : -120.0f;
    // With a threshold of -30 dB and a range of -4 dB, a level of -24 dB gives 6 / 12 of the
    // range, a cut of 2 dB.
    return std::clamp ((level - settings.thresh) / 12.0f, 0.0f, 1.0f) * settings.range;
}

void EqBandState::clear() noexcept
{
    for (auto& section : sections)
        section.reset();
    for (auto& detector : detectors)
        detector.reset();
    envelope = dynamicGain = appliedGain = 0.0f;
}
}
