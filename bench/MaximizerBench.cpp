#include "processor/modules/Maximizer.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

// Real-time factor of the limiter alone at 48 kHz, limiting loud stereo noise with the
// true-peak detector at 4, 8 or 16 phases (the argument is the quality index 0 to 2).
static void maximizerTruePeak (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    xelo::Maximizer maximizer;
    maximizer.prepare (rate);
    maximizer.setParameters (-1.0f, 100.0f, 0, true, 100.0f, (int) state.range (0));

    juce::Random random (1);
    std::vector<float> noiseLeft (block), noiseRight (block), left (block), right (block);
    for (int i = 0; i < block; ++i)
    {
        noiseLeft[(size_t) i] = 4.0f * random.nextFloat() - 2.0f;
        noiseRight[(size_t) i] = 4.0f * random.nextFloat() - 2.0f;
    }

    for (auto _ : state)
    {
        left = noiseLeft;
        right = noiseRight;
        maximizer.process (left.data(), right.data(), block, true);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.SetLabel (juce::String (4 << state.range (0)).toStdString() + "x");
    state.counters["realtime_x"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (maximizerTruePeak)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
