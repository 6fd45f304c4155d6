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
    constexpr double pi = 3.14159265358979323846;
    const double limit = 0.49 * sampleRate;
    const double f = std::isnan (settings.freq) ? limit : std::min ((double) settings.freq, limit);
    const double w = 2.0 * pi * f / sampleRate;
    const double c = std::cos (w);

    BiquadCoeffs coeffs;
    double alpha;
    if (settings.type == 1 || settings.type == 2)
    {
        alpha = std::sin (w) / 1.42;
        const double a0 = 1.0 + alpha;
        const bool highPass = settings.type == 2;
        coeffs.b0 = (highPass ? 1.0 + c : 1.0 - c) / 2.0 / a0;
        coeffs.b1 = (highPass ? -(1.0 + c) : 1.0 - c) / a0;
        coeffs.b2 = coeffs.b0;
    }
    else
    {
        const double qd = std::clamp ((double) settings.q, 0.5, 6.0);
        alpha = std::sin (w) / (2.0 * std::max (qd, 0.05));
        const double a0 = 1.0 + alpha;
        coeffs.b0 = alpha / a0;
        coeffs.b1 = 0.0;
        coeffs.b2 = -alpha / a0;
    }
    const double a0 = 1.0 + alpha;
    coeffs.a1 = -2.0 * c / a0;
    coeffs.a2 = (1.0 - alpha) / a0;

    for (auto& detector : detectors)
        detector.coeffs = coeffs;
}

float EqBandState::dynamicChangeDb (float envelope, const EqBandSettings& settings) noexcept
{
    const float level = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -120.0f) : -120.0f;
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
