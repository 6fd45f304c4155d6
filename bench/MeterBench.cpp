#include "processor/meters/LoudnessMeter.h"
#include "processor/meters/ScopeBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// One loudness meter over 10 minutes of stereo noise at 48 kHz in 512-sample blocks, and the
// two scope rings' writes of the same stream. The "core_percent_at_48k" counter is the share of
// one core that metering a live stream costs.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int seconds = 600;
constexpr int second = (int) rate;

// One second of stereo noise, played again and again.
struct Noise
{
    std::vector<float> left, right;

    Noise() : left ((size_t) second), right ((size_t) second)
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        for (int i = 0; i < second; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }
    }
};

void meterTenMinutes (benchmark::State& state)
{
    const Noise noise;
    const auto& left = noise.left;
    const auto& right = noise.right;

    auto meter = std::make_unique<xelo::LoudnessMeter>();
    meter->prepare (rate);

    for (auto _ : state)
    {
        for (int s = 0; s < seconds; ++s)
            for (int start = 0; start < second; start += block)
            {
                const int n = std::min (block, second - start);
                meter->process (left.data() + start, right.data() + start, n);
            }
        benchmark::DoNotOptimize (meter->integrated.load());
    }

    const double frames = (double) state.iterations() * seconds * rate;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["samples_per_second"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
    state.counters["core_percent_at_48k"] =
        benchmark::Counter (frames / (rate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the audio road spends on the rings per block: both rings, one 512-frame block each.
void scopeRingsWriteBlock (benchmark::State& state)
{
    const Noise noise;
    const auto& left = noise.left;
    const auto& right = noise.right;
    auto rings = std::make_unique<xelo::ScopeBuffer[]> (2);
    for (auto _ : state)
    {
        rings[0].write (left.data(), right.data(), block);
        rings[1].write (right.data(), left.data(), block);
        benchmark::ClobberMemory();
    }

    const double frames = (double) state.iterations() * block;
    state.counters["core_percent_at_48k"] =
        benchmark::Counter (frames / (rate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (meterTenMinutes)->Unit (benchmark::kMillisecond);
BENCHMARK (scopeRingsWriteBlock)->Unit (benchmark::kNanosecond);
BENCHMARK_MAIN();
