#pragma once

#include <juce_dsp/juce_dsp.h>

namespace xelo
{
// A complex FFT of one size over buffers of its own, aligned so that FFTW runs its vector code
// (the framework's engine plans for unaligned arrays, which keeps FFTW to scalar code). The
// plans for the sizes the modules use are made once before main runs: FFTW's planner may not run
// on two threads at once, and the framework plans under a lock of its own.
class ComplexFft
{
public:
    static constexpr int minOrder = 11, maxOrder = 13;

    // Allocates; off the audio thread. The order is held to minOrder to maxOrder.
    explicit ComplexFft (int order);
    ~ComplexFft();

    ComplexFft (const ComplexFft&) = delete;
    ComplexFft& operator= (const ComplexFft&) = delete;

    int getSize() const noexcept { return size; }

    // The forward transform's input and the inverse's output.
    juce::dsp::Complex<float>* time() noexcept { return timeData; }
    // The forward transform's output and the inverse's input.
    juce::dsp::Complex<float>* frequency() noexcept { return frequencyData; }

    void forward() noexcept;
    // Scaled by 1 / size, so that forward then inverse gives the input back.
    void inverse() noexcept;

private:
    int order = minOrder, size = 1 << minOrder;
    juce::dsp::Complex<float>* timeData = nullptr;
    juce::dsp::Complex<float>* frequencyData = nullptr;
};
}
