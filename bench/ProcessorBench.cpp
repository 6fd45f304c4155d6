#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

// Real-time factor of the whole processor on stereo noise at 48 kHz, 512-sample blocks.
static void processorDefaults (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    xelo::XeloMasterProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_x"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (processorDefaults)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
