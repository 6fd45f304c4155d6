/*
 * Times three modules through one shared loop. Each benchmark prepares its module with the rate
 * and the block size, sets it and passes it to runSwitchedOn, which refills a Noise and processes
 * it in every pass. The module lives for the whole run, so any state it holds carries over between
 * passes.
 */
#include "processor/modules/Clipper.h"
#include "processor/modules/Exciter.h"
#include "processor/modules/Tape.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

struct Noise
{
    // The inner parentheses matter: braces around block would make a single element holding 512.
    std::vector<float> left = std::vector<float> (block), right = std::vector<float> (block);
    juce::Random random { 1 };

    void refill()
    {
        for (int i = 0; i < block; ++i)
        {
            // nextFloat lies in 0 to 1, so samples fall between -0.6 and 0.6; 0.75 gives 0.3.
            left[(size_t) i] = random.nextFloat() * 1.2f - 0.6f;
            right[(size_t) i] = random.nextFloat() * 1.2f - 0.6f;
        }
    }
};

template <typename Module>
void runSwitchedOn (benchmark::State& state, Module& module)
{
    Noise noise;
    for (auto _ : state)
    {
        // process gets the same buffers each time, so without fresh noise it would start from what
        // the last pass left.
        noise.refill();
        module.process (noise.left.data(), noise.right.data(), block, true);
        benchmark::DoNotOptimize (noise.left.data());
    }
    state.counters["realtime_x"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
} // namespace

// Each module switched on, stereo, 48 kHz, 512-sample blocks; the noise refill is included.
static void clipper (benchmark::State& state)
{
    xelo::Clipper module;
    module.prepare (rate, block);
    module.setParameters (6.0f, -1.0f, 30.0f, 0);
    runSwitchedOn (state, module);
}
BENCHMARK (clipper)->Unit (benchmark::kMicrosecond);

static void exciter (benchmark::State& state)
{
    xelo::Exciter module;
    module.prepare (rate, block);
    const float amounts[3] { 50.0f, 50.0f, 50.0f };
    const int modes[3] { 1, 2, 3 };
    module.setParameters (200.0f, 5000.0f, 100.0f, amounts, modes, 0);
    runSwitchedOn (state, module);
}
BENCHMARK (exciter)->Unit (benchmark::kMicrosecond);

static void tape (benchmark::State& state)
{
    xelo::Tape module;
    module.prepare (rate, block);
    module.setParameters (60.0f, 1, 40.0f, 40.0f, 100.0f, 0);
    runSwitchedOn (state, module);
}
BENCHMARK (tape)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
