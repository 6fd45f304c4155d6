/*
 * Turns a filter kind, frequency, Q and gain into the five coefficients that BiquadSection and the
 * lane structs run. Each design first gets the cosine and sine of its frequency's angle, falls
 * back to pass-through when there is none, and otherwise ends divided by a0. Filter states live
 * elsewhere, so a redesign leaves them running; lanes hold copies of the coefficients and must
 * take them again. The response functions evaluate whatever coefficients are stored.
 */
#include "processor/dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace xelo
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Limits a design frequency to 0.49 fs; a NaN frequency goes to that limit. Returns false for
// inputs no filter can be designed from (no rate, a non-positive or infinite frequency), which
// then pass the signal instead of filling it with NaN.
bool designFrequency (double sampleRate, double frequency, double& limited) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return false;

    const double limit = 0.49 * sampleRate;
    // Tested before isfinite, which also fails for NaN and would turn this case into a
    // pass-through.
    if (std::isnan (frequency))
    {
        limited = limit;
        return true;
    }

    if (! std::isfinite (frequency) || frequency <= 0.0)
        return false;

    // At 48 kHz the limit is 23520 Hz. At half the rate the sine, and with it alpha, would vanish
    // and put the poles on the unit circle.
    limited = std::min (frequency, limit);
    return true;
}

// Cosine and sine of the angle of a design frequency, limited as above.
bool designAngle (double sampleRate, double frequency, double& cosW, double& sinW) noexcept
{
    double f = 0.0;
    // On false both outputs stay unwritten, so callers must not design from them.
    if (! designFrequency (sampleRate, frequency, f))
        return false;

    const double w = 2.0 * pi * f / sampleRate;
    cosW = std::cos (w);
    sinW = std::sin (w);
    return true;
}

// The NaN test is needed because std::max returns its first argument when the comparison fails,
// which would let NaN through. The floor keeps the division by 2Q finite.
double limitedQ (double q) noexcept { return std::isnan (q) ? 0.05 : std::max (q, 0.05); }
}

void BiquadCoeffs::make (EqType type, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    double c = 1.0, s = 0.0;
    if (! designAngle (sampleRate, frequency, c, s) || ! std::isfinite (gainDb))
    {
        setPassThrough();
        return;
    }

    const double alpha = s / (2.0 * limitedQ (q));
    // The square root of the linear gain: the bell reaches A squared at its centre, so +12 dB
    // gives A of about 1.995 and a peak of about 3.98. At 0 dB A is 1 and the bell's numerator
    // equals its denominator.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double rootA2Alpha = 2.0 * std::sqrt (A) * alpha;

    // A type without a case keeps these values and passes the signal.
    double rb0 = 1.0, rb1 = 0.0, rb2 = 0.0, ra0 = 1.0, ra1 = 0.0, ra2 = 0.0;

    switch (type)
    {
        case EqType::bell:
            rb0 = 1.0 + alpha * A;
            rb1 = -2.0 * c;
            rb2 = 1.0 - alpha * A;
            ra0 = 1.0 + alpha / A;
            ra1 = -2.0 * c;
            ra2 = 1.0 - alpha / A;
            break;
        case EqType::lowShelf:
            rb0 = A * ((A + 1.0) - (A - 1.0) * c + rootA2Alpha);
            rb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            rb2 = A * ((A + 1.0) - (A - 1.0) * c - rootA2Alpha);
            ra0 = (A + 1.0) + (A - 1.0) * c + rootA2Alpha;
            ra1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            ra2 = (A + 1.0) + (A - 1.0) * c - rootA2Alpha;
            break;
        case EqType::highShelf:
            rb0 = A * ((A + 1.0) + (A - 1.0) * c + rootA2Alpha);
            rb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            rb2 = A * ((A + 1.0) + (A - 1.0) * c - rootA2Alpha);
            ra0 = (A + 1.0) - (A - 1.0) * c + rootA2Alpha;
            ra1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            ra2 = (A + 1.0) - (A - 1.0) * c - rootA2Alpha;
            break;
        // The cuts and the notch don't use the gain, though a non-finite one has already led to
        // pass-through above.
        case EqType::lowCut:
            rb0 = (1.0 + c) / 2.0;
            rb1 = -(1.0 + c);
            rb2 = (1.0 + c) / 2.0;
            ra0 = 1.0 + alpha;
            ra1 = -2.0 * c;
            ra2 = 1.0 - alpha;
            break;
        case EqType::highCut:
            rb0 = (1.0 - c) / 2.0;
            rb1 = 1.0 - c;
            rb2 = (1.0 - c) / 2.0;
            ra0 = 1.0 + alpha;
            ra1 = -2.0 * c;
            ra2 = 1.0 - alpha;
            break;
        case EqType::notch:
            rb0 = 1.0;
            rb1 = -2.0 * c;
            rb2 = 1.0;
            ra0 = 1.0 + alpha;
            ra1 = -2.0 * c;
            ra2 = 1.0 - alpha;
            break;
        default:
            break;
    }

    b0 = rb0 / ra0;
    b1 = rb1 / ra0;
    b2 = rb2 / ra0;
    a1 = ra1 / ra0;
    a2 = ra2 / ra0;
}

void BiquadCoeffs::makeButterworth (bool highPass, double sampleRate, double frequency) noexcept
{
    double c = 1.0, s = 0.0;
    if (! designAngle (sampleRate, frequency, c, s))
    {
        setPassThrough();
        return;
    }

    // This is s / 2Q with Q = 1 / sqrt 2. Low-pass and high-pass share the denominator, which lets
    // Crossover3's cascaded pairs sum to an all-pass. A low-pass at a quarter of the rate has c =
    // 0, s = 1, so b0 is about 0.293, b1 0.586, a1 0 and a2 0.172: gain 1 at DC.
    const double alpha = s / 1.41421356;
    const double a0 = 1.0 + alpha;

    if (highPass)
    {
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
    }
    else
    {
        b0 = (1.0 - c) / 2.0 / a0;
        b1 = (1.0 - c) / a0;
    }

    b2 = b0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alpha) / a0;
}

void BiquadCoeffs::makeBandPass (double sampleRate, double frequency, double q) noexcept
{
    double c = 1.0, s = 0.0;
    if (! designAngle (sampleRate, frequency, c, s))
    {
        setPassThrough();
        return;
    }

    const double alpha = s / (2.0 * limitedQ (q));
    const double a0 = 1.0 + alpha;
    // With b1 zero and b2 = -b0 the response is zero at DC and at half the rate.
    b0 = alpha / a0;
    b1 = 0.0;
    b2 = -alpha / a0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alpha) / a0;
}

std::complex<double> BiquadCoeffs::response (double frequency, double sampleRate) const noexcept
{
    const double w = 2.0 * pi * frequency / sampleRate;
    // This holds z^-1, hence the negative angle. The sample rate must not be zero, and the
    // frequency is not limited as in the designs.
    const std::complex<double> z = std::polar (1.0, -w);
    return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
}

double BiquadCoeffs::magnitudeDb (double frequency, double sampleRate) const noexcept
{
    // The floor of 1e-9 also keeps the logarithm finite where the response is zero, as at a
    // notch's centre.
    return 20.0 * std::log10 (std::max (std::abs (response (frequency, sampleRate)), 1.0e-9));
}
}
