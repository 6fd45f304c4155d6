#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Signals and measurements shared by the shaper and compressor tests.
namespace xelo::test
{
constexpr double pi = 3.14159265358979323846;

// Magnitude in dB of a response at one frequency, by a direct DFT of its samples.
inline double magnitudeDbAt (const std::vector<float>& response, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double w = 2.0 * pi * frequency / sampleRate;
    for (size_t i = 0; i < response.size(); ++i)
        sum += (double) response[i] * std::polar (1.0, -w * (double) i);
    return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
}

inline std::vector<float> sine (double frequency, double sampleRate, int n, float amplitude, int start = 0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * (start + i) / sampleRate);
    return v;
}

inline std::vector<float> impulse (int n)
{
    std::vector<float> v ((size_t) n, 0.0f);
    v[0] = 1.0f;
    return v;
}

// A kick: a decaying sine gliding from 150 Hz down to 50 Hz, after `silence` samples.
inline std::vector<float> kick (double sampleRate, int silence, int length, float amplitude)
{
    std::vector<float> v ((size_t) (silence + length), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double frequency = 50.0 + 100.0 * std::exp (-t / 0.03);
        phase += 2.0 * pi * frequency / sampleRate;
        v[(size_t) (silence + i)] = amplitude * (float) (std::exp (-t / 0.25) * std::sin (phase));
    }
    return v;
}

inline float peak (const std::vector<float>& v, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max (p, std::abs (v[(size_t) i]));
    return p;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Runs a two-channel module in place over whole vectors, in blocks like the audio road.
template <typename Module>
void processInBlocks (Module& module, std::vector<float>& first, std::vector<float>& second, int block = 512)
{
    const int total = (int) first.size();
    for (int start = 0; start < total; start += block)
        module.process (first.data() + start, second.data() + start, std::min (block, total - start));
}
}
