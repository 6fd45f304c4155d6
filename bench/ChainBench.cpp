#include "../tests/EveryModuleOn.h"

#include <benchmark/benchmark.h>

#include <map>

// Real-time factor of the whole processor at 48 and 96 kHz stereo in 512-sample blocks: with
// every module off (the road, the meters and the modules that always run), with each module alone
// on, and with the full chain (true peak at 4x); and the Maximizer on its own at 48 kHz.
// core_percent is one instance's share of one core; module_core_percent what the module adds to
// the chain with every module off. The modules with latency (Resonance, Exciter, Tape, Clipper,
// Maximizer) run switched off too, so their rows show only what switching them on adds; the
// Maximizer's own work sits in the every-module-off row. The label gives the goal of a row.
namespace
{
constexpr int block = 512;
constexpr int seconds = 10;

const juce::AudioBuffer<float>& noise (double rate)
{
    static std::map<double, juce::AudioBuffer<float>> buffers;
    auto& b = buffers[rate];
    if (b.getNumSamples() == 0)
    {
        const int total = (int) rate * seconds;
        b.setSize (2, total);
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
    }
    return b;
}

// Wall-clock seconds to process the whole noise once.
double processOnce (xelo::XeloMasterProcessor& processor, double rate)
{
    const auto& input = noise (rate);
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
void prepare (xelo::XeloMasterProcessor& processor, const std::vector<int>& modules, double rate)
{
    xelo::test::switchEveryModuleOff (processor);
    const auto settings = xelo::test::everyModuleSettings();
    for (const int m : modules)
        xelo::test::switchModuleOn (processor, settings[(size_t) m]);
    xelo::test::setRealValue (processor, "max_quality", 0.0f); // 4x
    processor.prepareToPlay (rate, block);
    processOnce (processor, rate); // warm the caches and let the fades settle
}

double everyModuleOffSeconds (double rate)
{
    static std::map<double, double> secondsTaken;
    auto found = secondsTaken.find (rate);
    if (found != secondsTaken.end())
        return found->second;

    xelo::XeloMasterProcessor processor;
    prepare (processor, {}, rate);
    double best = 1.0e9;
    for (int k = 0; k < 3; ++k)
        best = std::min (best, processOnce (processor, rate));
    secondsTaken[rate] = best;
    return best;
}

void report (benchmark::State& state, double perRun, double goal)
{
    state.counters["realtime_x"] = (double) seconds / perRun;
    state.counters["core_percent"] = 100.0 * perRun / (double) seconds;
    if (goal > 0.0)
        state.SetLabel ("goal " + juce::String (goal, 0).toStdString() + "x");
}

void runChain (benchmark::State& state, std::vector<int> modules, bool alone, double rate, double goal)
{
    xelo::XeloMasterProcessor processor;
    prepare (processor, modules, rate);

    // The best run: on a shared machine the slower ones measure the neighbours, not the chain.
    double perRun = 1.0e9;
    for (auto _ : state)
    {
        const double taken = processOnce (processor, rate);
        state.SetIterationTime (taken);
        perRun = std::min (perRun, taken);
    }

    report (state, perRun, goal);
    if (alone)
        state.counters["module_core_percent"] = 100.0 * (perRun - everyModuleOffSeconds (rate)) / (double) seconds;
}

// The limiter by itself in Clean mode, 4x true peak, the noise driven 12 dB into a -1 dB ceiling.
void runMaximizerAlone (benchmark::State& state, double rate, double goal)
{
    const auto& input = noise (rate);
    xelo::Maximizer maximizer;
    maximizer.prepare (rate);
    maximizer.setParameters (-1.0f, 100.0f, 0, true, 100.0f, 0);

    std::vector<float> left ((size_t) block), right ((size_t) block);
    const auto once = [&]
    {
        const double started = juce::Time::getMillisecondCounterHiRes();
        for (int start = 0; start + block <= input.getNumSamples(); start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = 4.0f * input.getSample (0, start + i);
                right[(size_t) i] = 4.0f * input.getSample (1, start + i);
            }
            maximizer.process (left.data(), right.data(), block, true);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        return (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    };

    once();
    double perRun = 1.0e9;
    for (auto _ : state)
    {
        const double taken = once();
        state.SetIterationTime (taken);
        perRun = std::min (perRun, taken);
    }
    report (state, perRun, goal);
}

struct RateRow
{
    double rate;
    const char* prefix;
    double everyModuleOffGoal, everyModuleOnGoal; // 0: none
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto settings = xelo::test::everyModuleSettings();
    std::vector<int> all ((size_t) settings.size());
    for (int m = 0; m < (int) settings.size(); ++m)
        all[(size_t) m] = m;

    const auto add = [] (const std::string& name, auto&& run) {
        benchmark::RegisterBenchmark (name.c_str(), run)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
    };

    for (const RateRow row : { RateRow { 48000.0, "48k", 400.0, 50.0 }, RateRow { 96000.0, "96k", 0.0, 25.0 } })
    {
        const double rate = row.rate;
        const std::string prefix = row.prefix;
        const double offGoal = row.everyModuleOffGoal;
        add (prefix + "/chain/every_module_off", [rate, offGoal] (benchmark::State& s) { runChain (s, {}, false, rate, offGoal); });

        for (int m = 0; m < (int) settings.size(); ++m)
        {
            const auto name = prefix + "/alone/" + juce::String (settings[(size_t) m].name).replace (" ", "_").toStdString();
            add (name, [m, rate] (benchmark::State& s) { runChain (s, { m }, true, rate, 0.0); });
        }

        const double goal = row.everyModuleOnGoal;
        add (prefix + "/chain/every_module_on", [all, rate, goal] (benchmark::State& s) { runChain (s, all, false, rate, goal); });
    }

    add ("48k/maximizer_alone_4x", [] (benchmark::State& s) { runMaximizerAlone (s, 48000.0, 400.0); });

    benchmark::Initialize (&argc, argv);

    // A few seconds of the full chain first, so that the clock of the core has settled before the
    // rows that every module is compared with are measured.
    {
        xelo::XeloMasterProcessor warmUp;
        prepare (warmUp, all, 48000.0);
        for (int k = 0; k < 3; ++k)
            processOnce (warmUp, 48000.0);
    }
    everyModuleOffSeconds (48000.0);
    everyModuleOffSeconds (96000.0);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
