#include "processor/meters/TruePeakDetector.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace xelo
{
void TruePeakDetector::design (int phaseCount) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const int P = std::clamp (phaseCount, 1, maxPhases);
    const int length = taps * P;

    for (int p = 0; p < P; ++p)
    {
        for (int k = 0; k < taps; ++k)
        {
            const int n = p + P * k;
            const double x = (n - (length - 1) / 2.0) / P;
            const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (n + 0.5) / length);
            coefficients[p][k] = (float) (sinc * window);
        }

        // Each phase passes a constant unchanged.
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += coefficients[p][k];
        for (int k = 0; k < taps; ++k)
            coefficients[p][k] = (float) (coefficients[p][k] / sum);
    }

    for (auto& row : interleaved)
        std::fill (std::begin (row), std::end (row), 0.0f);
    for (int p = 0; p < P; ++p)
        for (int k = 0; k < taps; ++k)
            interleaved[k][p] = coefficients[p][k];

    phases = P;
}

void TruePeakDetector::reset() noexcept
{
    for (auto& channel : history)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    position = 0;
}
}
