#include "../tests/EveryModuleOn.h"

#include <benchmark/benchmark.h>

// Real-time factor of the whole processor at 48 kHz stereo in 512-sample blocks: with every
// module off (the road, the meters and the modules that always run), with each module alone on,
// and with the full chain (true peak at 4x). core_percent is one instance's share of one core;
// module_core_percent what the module adds to the chain with every module off. The modules with
// latency (Resonance, Exciter, Tape, Clipper, Maximizer) run switched off too, so their rows show
// only what switching them on adds; the Maximizer's own work sits in the every-module-off row.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int seconds = 10;

const juce::AudioBuffer<float>& noise()
{
    static const auto buffer = []
    {
        const int total = (int) rate * seconds;
        juce::AudioBuffer<float> b (2, total);
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
        {
            float low = 0.0f;
            for (int i = 0; i < total; ++i)
            {
                // Noise tilted towards the lows, around -12 dBFS: busy for every detector.
                const float white = random.nextFloat() * 2.0f - 1.0f;
                low = 0.98f * low + 0.02f * white;
                b.setSample (ch, i, 0.15f * white + 2.0f * low);
            }
        }
        return b;
    }();
    return buffer;
}

// Wall-clock seconds to process the whole noise once.
double processOnce (xelo::XeloMasterProcessor& processor)
{
    const auto& input = noise();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double started = juce::Time::getMillisecondCounterHiRes();
    for (int start = 0; start + block <= input.getNumSamples(); start += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, start, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    return (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
}

// modules: indexes into everyModuleSettings(); empty = every module off.
void prepare (xelo::XeloMasterProcessor& processor, const std::vector<int>& modules)
{
    xelo::test::switchEveryModuleOff (processor);
    const auto settings = xelo::test::everyModuleSettings();
    for (const int m : modules)
        xelo::test::switchModuleOn (processor, settings[(size_t) m]);
    xelo::test::setRealValue (processor, "max_quality", 0.0f); // 4x
    processor.prepareToPlay (rate, block);
    processOnce (processor); // warm the caches and let the fades settle
}

double everyModuleOffSeconds()
{
    static const double secondsTaken = []
    {
        xelo::XeloMasterProcessor processor;
        prepare (processor, {});
        double best = 1.0e9;
        for (int k = 0; k < 3; ++k)
            best = std::min (best, processOnce (processor));
        return best;
    }();
    return secondsTaken;
}

void runChain (benchmark::State& state, std::vector<int> modules, bool alone)
{
    xelo::XeloMasterProcessor processor;
    prepare (processor, modules);

    // The best run: on a shared machine the slower ones measure the neighbours, not the chain.
    double perRun = 1.0e9;
    for (auto _ : state)
    {
        const double taken = processOnce (processor);
        state.SetIterationTime (taken);
        perRun = std::min (perRun, taken);
    }

    state.counters["realtime_x"] = (double) seconds / perRun;
    state.counters["core_percent"] = 100.0 * perRun / (double) seconds;
    if (alone)
        state.counters["module_core_percent"] = 100.0 * (perRun - everyModuleOffSeconds()) / (double) seconds;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto settings = xelo::test::everyModuleSettings();

    benchmark::RegisterBenchmark ("chain/every_module_off", [] (benchmark::State& s) { runChain (s, {}, false); })
        ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

    for (int m = 0; m < (int) settings.size(); ++m)
    {
        const auto name = "alone/" + juce::String (settings[(size_t) m].name).replace (" ", "_").toStdString();
        benchmark::RegisterBenchmark (name.c_str(), [m] (benchmark::State& s) { runChain (s, { m }, true); })
            ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
    }

    std::vector<int> all ((size_t) settings.size());
    for (int m = 0; m < (int) settings.size(); ++m)
        all[(size_t) m] = m;
    benchmark::RegisterBenchmark ("chain/every_module_on", [all] (benchmark::State& s) { runChain (s, all, false); })
        ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

    benchmark::Initialize (&argc, argv);

    // A few seconds of the full chain first, so that the clock of the core has settled before the
    // row that every module is compared with is measured.
    {
        xelo::XeloMasterProcessor warmUp;
        prepare (warmUp, all);
        for (int k = 0; k < 3; ++k)
            processOnce (warmUp);
    }
    everyModuleOffSeconds();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
