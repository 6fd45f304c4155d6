/*
 * Two benchmarks share runMinute: one leaves the module switches as the processor sets them, the
 * other turns on the listed ones before prepareToPlay. The noise is built in advance and copied
 * block by block into a small buffer, so processing never alters the source and each pass gets the
 * same input. The factor comes from a wall clock kept by hand around the block loop, which
 * includes the copying.
 */
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

// Real-time factor of the whole processor: 60 s of stereo noise at 48 kHz in 512-sample blocks.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int seconds = 60;

void runMinute (benchmark::State& state, bool everyModuleOn)
{
    // Declared before the processor, so it is destroyed after it and JUCE stays up for the
    // processor's whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    xelo::XeloMasterProcessor processor;
    // 1.0 is the top of a parameter's normalised range, here on. An ID that is not found is
    // skipped.
    if (everyModuleOn)
        for (const char* power : { "eq_on", "le_on", "dyn_on", "exc_on", "img_on", "clip_on", "max_on", "match_on",
                                   "res_on", "tr_on", "tape_on", "vc_on" })
            if (auto* parameter = processor.parameters.getParameter (power))
                parameter->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (rate, block);

    const int total = (int) rate * seconds;
    juce::AudioBuffer<float> noise (2, total);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double wallSeconds = 0.0;
    for (auto _ : state)
    {
        const double started = juce::Time::getMillisecondCounterHiRes();
        // 60 s make 2880000 samples, exactly 5625 blocks, so the whole-block test drops none;
        // another length could lose a tail.
        for (int start = 0; start + block <= total; start += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, noise, ch, start, block);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    }
    // Seconds of audio processed per second of wall-clock time.
    state.counters["realtime_x"] = (double) seconds * (double) state.iterations() / wallSeconds;
}

void processorDefaults (benchmark::State& state) { runMinute (state, false); }
void processorEveryModuleOn (benchmark::State& state) { runMinute (state, true); }
}

BENCHMARK (processorDefaults)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (processorEveryModuleOn)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

BENCHMARK_MAIN();
