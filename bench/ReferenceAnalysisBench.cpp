#include "assistant/ReferenceFileAnalysis.h"

#include <benchmark/benchmark.h>

#include <vector>

// The analysis of a ten-minute reference file at 44.1, 48 and 96 kHz, fed as the loader feeds it,
// and one frame of the live analysis (the assistant adds one every 50 ms, the tonal-balance page
// one every 100 ms).
namespace
{
constexpr int seconds = 600;
constexpr int chunk = 4096;

// Noise between -0.25 and 0.25.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) n);
    for (auto& x : samples)
        x = 0.5f * random.nextFloat() - 0.25f;
    return samples;
}

void analyseTenMinutes (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int second = (int) rate;
    const auto left = noise (second, 1), right = noise (second, 2);

    for (auto _ : state)
    {
        xelo::ReferenceFileAnalysis analysis (rate);
        for (int s = 0; s < seconds; ++s)
            for (int start = 0; start < second; start += chunk)
                analysis.process (left.data() + start, right.data() + start, std::min (chunk, second - start));
        benchmark::DoNotOptimize (analysis.finish());
    }
    state.counters["seconds_of_audio"] = seconds;
}

void liveFrame (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int count = xelo::bands::frameLength (rate);
    const auto frame = noise (count, 3);

    xelo::bands::Analyzer analyzer;
    analyzer.add (frame.data(), count, rate); // prepared for the rate outside the loop
    for (auto _ : state)
    {
        analyzer.add (frame.data(), count, rate);
        benchmark::DoNotOptimize (analyzer.bandEnergy[0]);
    }
}
}

BENCHMARK (analyseTenMinutes)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (liveFrame)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
