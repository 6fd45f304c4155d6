/*
 * Times two modules on fresh noise, one block a pass, with setRealtimeFactor turning the pass
 * count into a speed. Each module is prepared and set before the loop, and the noise refill inside
 * it counts towards the time. resonance runs once per rate, matchEq at a single one.
 */
#include "processor/modules/MatchEq.h"
#include "processor/modules/ResonanceTamer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int block = 512;

struct Noise
{
    std::vector<float> left = std::vector<float> (block), right = std::vector<float> (block);
    // The fixed seed gives each run the same noise, so rows can be compared.
    juce::Random random { 1 };

    void refill()
    {
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = random.nextFloat() * 0.5f - 0.25f;
            right[(size_t) i] = random.nextFloat() * 0.5f - 0.25f;
        }
    }
};

// The rate has to be the one the module was prepared for: a block is 10.7 ms of audio at 48 kHz
// but 5.3 ms at 96 kHz, so equal times per pass give half the factor.
void setRealtimeFactor (benchmark::State& state, double rate)
{
    state.counters["realtime_x"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
} // namespace

// Resonance switched on at full amount, stereo, 512-sample blocks; the argument is the rate.
static void resonance (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    xelo::ResonanceTamer module;
    module.prepare (rate);
    module.setParameters (100.0f, 50.0f, 50.0f, 50.0f, 20.0f, 20000.0f, 0, false);
    Noise noise;
    for (auto _ : state)
    {
        noise.refill();
        module.process (noise.left.data(), noise.right.data(), block, true);
        benchmark::DoNotOptimize (noise.left.data());
    }
    setRealtimeFactor (state, rate);
}
BENCHMARK (resonance)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

// Match EQ with all fifteen bells in use at 48 kHz, stereo, 512-sample blocks.
static void matchEq (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    xelo::MatchEq eq;
    eq.prepare (rate);
    eq.setParameters (100.0f, 0);
    std::array<float, xelo::MatchEq::numSections> gains;
    // Even sections get 3 and odd ones -2, so no gain is zero and neighbours pull in opposite
    // directions.
    for (size_t k = 0; k < gains.size(); ++k)
        gains[k] = k % 2 == 0 ? 3.0f : -2.0f;
    eq.handOver (gains);
    Noise noise;
    for (auto _ : state)
    {
        noise.refill();
        eq.process (noise.left.data(), noise.right.data(), block);
        benchmark::DoNotOptimize (noise.left.data());
    }
    setRealtimeFactor (state, rate);
}
BENCHMARK (matchEq)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
