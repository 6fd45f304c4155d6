/*
 * Each benchmark builds its own module, prepares it for the shared rate, sets it and hands it to
 * runModule, which feeds it noise block by block and reports the speed. One module serves all
 * passes of a run, so any state it holds carries over from block to block. prepare comes before
 * the settings, and no setting changes once the timed loop has begun.
 */
#include "processor/modules/LowEnd.h"
#include "processor/modules/MultibandDynamics.h"
#include "processor/modules/Transients.h"
#include "processor/modules/VintageComp.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

// Real-time factor of each shaper and compressor alone on stereo noise at 48 kHz,
// 512-sample blocks, with settings that keep every path busy.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

template <typename Module>
void runModule (benchmark::State& state, Module& module)
{
    std::vector<float> left (block), right (block);
    juce::Random random (1);
    for (auto _ : state)
    {
        // New noise goes into both buffers before each call, so no pass works on what the last one
        // left there. The refill is timed too, so the factor comes out a little below the module's
        // own.
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = random.nextFloat() - 0.5f;
            right[(size_t) i] = random.nextFloat() - 0.5f;
        }
        module.process (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    // A block is 512 / 48000 s, about 10.7 ms of audio, and kIsRate divides the sum by the time
    // measured: 100 us a pass gives about 107.
    state.counters["realtime_x"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
}

static void lowEnd (benchmark::State& state)
{
    xelo::LowEnd module;
    module.prepare (rate);
    module.setFrequency (120.0f);
    module.setSubLevel (3.0f);
    module.punch = 0.5f;
    module.sustain = -0.3f;
    module.harmonics = 0.4f;
    runModule (state, module);
}
BENCHMARK (lowEnd)->Unit (benchmark::kMicrosecond);

static void transients (benchmark::State& state)
{
    xelo::Transients module;
    module.prepare (rate);
    module.crossover.setFrequencies (150.0f, 4000.0f);
    for (int k = 0; k < 3; ++k)
    {
        module.attackAmount[k] = 0.5f;
        module.sustainAmount[k] = -0.3f;
    }
    runModule (state, module);
}
BENCHMARK (transients)->Unit (benchmark::kMicrosecond);

static void multibandDynamics (benchmark::State& state)
{
    xelo::MultibandDynamics module;
    module.prepare (rate);
    module.crossover.setFrequencies (150.0f, 4000.0f);
    for (int k = 0; k < 3; ++k)
        module.setBand (k, -24.0f, 3.0f, 5.0f, 150.0f, 2.0f);
    runModule (state, module);
}
BENCHMARK (multibandDynamics)->Unit (benchmark::kMicrosecond);

static void vintageComp (benchmark::State& state)
{
    xelo::VintageComp module;
    module.prepare (rate);
    xelo::VintageComp::Settings settings;
    settings.model = (int) state.range (0);
    settings.thresholdDb = -24.0f;
    module.set (settings);
    runModule (state, module);
}
BENCHMARK (vintageComp)->Arg (xelo::VintageComp::glue)->Arg (xelo::VintageComp::opto)->Arg (xelo::VintageComp::variMu)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
