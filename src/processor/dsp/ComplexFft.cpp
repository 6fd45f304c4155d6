/*
 * Runs power-of-two complex FFTs through FFTW, between two buffers that each instance owns. The
 * plans for every supported order are built once and shared; an instance picks its own by order.
 * Callers fill the input buffer, then forward() goes from time to frequency data and inverse()
 * goes back, scaled.
 */
#include "processor/dsp/ComplexFft.h"

#include <fftw3.h>

#include <algorithm>

namespace xelo
{
namespace
{
constexpr int orders = ComplexFft::maxOrder - ComplexFft::minOrder + 1;

// Returns zeroed memory, which must be released with fftwf_free.
juce::dsp::Complex<float>* allocate (int size)
{
    auto* data = static_cast<juce::dsp::Complex<float>*> (fftwf_malloc (sizeof (juce::dsp::Complex<float>) * (size_t) size));
    std::fill (data, data + size, juce::dsp::Complex<float> {});
    return data;
}

fftwf_complex* asFftw (juce::dsp::Complex<float>* data)
{
    return reinterpret_cast<fftwf_complex*> (data);
}

// Planned on arrays from fftwf_malloc, so any other arrays from it share their alignment, as
// running a plan on new arrays requires.
struct Plans
{
    fftwf_plan forward[orders] {}, inverse[orders] {};

    Plans()
    {
        for (int k = 0; k < orders; ++k)
        {
            const int size = 1 << (ComplexFft::minOrder + k);
            auto* a = allocate (size);
            auto* b = allocate (size);
            // FFTW_ESTIMATE picks a plan without timing trial transforms. Separate input and
            // output arrays matter too: a plan made out of place may only be executed out of
            // place.
            forward[k] = fftwf_plan_dft_1d (size, asFftw (a), asFftw (b), FFTW_FORWARD, FFTW_ESTIMATE);
            inverse[k] = fftwf_plan_dft_1d (size, asFftw (b), asFftw (a), FFTW_BACKWARD, FFTW_ESTIMATE);
            fftwf_free (a);
            fftwf_free (b);
        }
    }

    ~Plans()
    {
        for (int k = 0; k < orders; ++k)
        {
            fftwf_destroy_plan (forward[k]);
            fftwf_destroy_plan (inverse[k]);
        }
    }
};

const Plans plans;
}

// An order outside the range is clamped, so the size can differ from the one asked for.
ComplexFft::ComplexFft (int newOrder)
    : order (std::clamp (newOrder, minOrder, maxOrder)), size (1 << order), timeData (allocate (size)),
      frequencyData (allocate (size))
{
}

ComplexFft::~ComplexFft()
{
    fftwf_free (timeData);
    fftwf_free (frequencyData);
}

void ComplexFft::forward() noexcept
{
    fftwf_execute_dft (plans.forward[order - minOrder], asFftw (timeData), asFftw (frequencyData));
}

void ComplexFft::inverse() noexcept
{
    fftwf_execute_dft (plans.inverse[order - minOrder], asFftw (frequencyData), asFftw (timeData));
    // FFTW leaves its transforms unscaled, so a round trip of 1024 points would come back 1024
    // times too large. The count is doubled because each complex value is two floats.
    juce::FloatVectorOperations::multiply (reinterpret_cast<float*> (timeData), 1.0f / (float) size, 2 * size);
}
}
