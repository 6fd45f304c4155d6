#include "assistant/ReferenceFileAnalysis.h"

#include <benchmark/benchmark.h>

#include <vector>

// The analysis of a ten-minute reference file at 44.1, 48 and 96 kHz, fed in the 65,536-frame
// pieces the loader reads, and one frame of the live analysis (the assistant adds one every 50 ms,
// the tonal-balance page one every 100 ms).
namespace
{
constexpr int seconds = 600;
constexpr int piece = 65536;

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
    const auto frames = (juce::int64) seconds * (juce::int64) rate;
    const auto left = noise (piece, 1), right = noise (piece, 2);

    for (auto _ : state)
    {
        xelo::ReferenceFileAnalysis analysis (rate);
        for (juce::int64 done = 0; done < frames; done += piece)
            analysis.process (left.data(), right.data(), (int) std::min ((juce::int64) piece, frames - done));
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
