#pragma once

#include "processor/dsp/EqType.h"

#include <complex>

namespace xelo
{
// A second-order filter normalised by a0; the denominator is 1 + a1 z^-1 + a2 z^-2.
// The defaults pass the signal unchanged.
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // Designs an equaliser filter in place.
    void make (EqType type, double sampleRate, double frequency, double q, double gainDb) noexcept;

    // Second-order Butterworth low-pass or high-pass, as the crossovers and side-chains use.
    void makeButterworth (bool highPass, double sampleRate, double frequency) noexcept;

    // Band-pass whose peak gain is 0 dB, as a level detector of one region uses.
    void makeBandPass (double sampleRate, double frequency, double q) noexcept;

    // Response at a frequency in dB, floored at -180 dB.
    double magnitudeDb (double frequency, double sampleRate) const noexcept;

    // Complex response at a frequency, for filters that are summed with others.
    std::complex<double> response (double frequency, double sampleRate) const noexcept;

    void setPassThrough() noexcept { *this = BiquadCoeffs(); }
};
}
