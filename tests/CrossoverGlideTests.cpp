#include "ProcessorTestSupport.h"

#include "processor/dsp/BiquadSection.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

// Moving a crossover edge under a running signal: a drag (a mouse tick a block) and a jump (a
// preset, an undo) must leave no click. A click is broadband, so it shows above a low sine where
// the sine itself is gone: the output high-passed well above the sine, less the same of a run
// that never moved.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1600; // a mouse tick
constexpr double toneHz = 60.0;
constexpr int blocksBefore = 3, blocksAfter = 15;

struct ModuleUnderTest
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings; // its power and a transparent setting
};

const ModuleUnderTest dynamics { "Dynamics", { { "dyn_on", 1 }, { "dyn1_ratio", 1 }, { "dyn2_ratio", 1 }, { "dyn3_ratio", 1 } } };
const ModuleUnderTest transients { "Transients", { { "tr_on", 1 } } };
const ModuleUnderTest exciter { "Exciter", { { "exc_on", 1 }, { "exc1_amount", 0 }, { "exc2_amount", 0 }, { "exc3_amount", 0 } } };
const ModuleUnderTest imager { "Imager", { { "img_on", 1 } } };
const ModuleUnderTest lowEnd { "Low End", { { "le_on", 1 }, { "le_punch", 0 }, { "le_sustain", 0 }, { "le_sub", 0 }, { "le_harm", 0 } } };

// Ten ticks along a log scale out and back.
std::vector<float> drag (float from, float to)
{
    std::vector<float> ticks;
    for (int k = 1; k <= 10; ++k)
        ticks.push_back (from * std::pow (to / from, (float) (k <= 5 ? k : 10 - k) / 5.0f));
    return ticks;
}

// Left channel of the module alone on the tone, the parameter at `start` and then one tick a block.
std::vector<float> run (const ModuleUnderTest& module, const char* parameter, float start, const std::vector<float>& ticks)
{
    XeloMasterProcessor processor;
    switchAllModulesOff (processor);
    for (const auto& [id, value] : module.settings)
        setParameter (processor, id, value);
    setParameter (processor, parameter, start);
    processor.prepareToPlay (rate, block);

    const int blocks = blocksBefore + (int) ticks.size() + blocksAfter;
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        const int tick = b - blocksBefore;
        if (tick >= 0 && tick < (int) ticks.size())
            setParameter (processor, parameter, ticks[(size_t) tick]);
        for (int i = 0; i < block; ++i)
        {
            const float x = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * (b * block + i) / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return left;
}

// Above three times the tone, twelve Butterworth sections: the tone is far under -140 dBFS there.
std::vector<float> aboveTheTone (std::vector<float> x)
{
    xelo::BiquadSection sections[12];
    for (auto& s : sections)
        s.coeffs.makeButterworth (true, rate, 3.0 * toneHz);
    for (auto& v : x)
        for (auto& s : sections)
            v = s.process (v);
    return x;
}
}

TEST (CrossoverGlide, MovingAnEdgeLeavesNoClickInAnyModule)
{
    // A stepped redesign left -45 to -29 dBFS after a drag, -31 to -4 dBFS after a jump.
    constexpr double dragBoundDb = -52.0, jumpBoundDb = -35.0;
    struct Case
    {
        const ModuleUnderTest& module;
        const char* parameter;
        float start;
        std::vector<float> ticks;
        double boundDb;
    };
    const Case cases[] = {
        { dynamics, "dyn_xover1", 150.0f, drag (150.0f, 600.0f), dragBoundDb },
        { dynamics, "dyn_xover1", 40.0f, { 2000.0f }, jumpBoundDb },
        { dynamics, "dyn_xover2", 2000.0f, drag (2000.0f, 8000.0f), dragBoundDb },
        { dynamics, "dyn_xover2", 500.0f, { 16000.0f }, jumpBoundDb },
        { transients, "tr_xover1", 150.0f, drag (150.0f, 600.0f), dragBoundDb },
        { transients, "tr_xover2", 500.0f, { 16000.0f }, jumpBoundDb },
        { exciter, "exc_xover1", 40.0f, { 2000.0f }, jumpBoundDb },
        { exciter, "exc_xover2", 2000.0f, drag (2000.0f, 8000.0f), dragBoundDb },
        { imager, "img_xover1", 150.0f, drag (150.0f, 600.0f), dragBoundDb },
        { imager, "img_xover2", 500.0f, { 16000.0f }, jumpBoundDb },
        { lowEnd, "le_freq", 60.0f, drag (60.0f, 240.0f), dragBoundDb },
        { lowEnd, "le_freq", 60.0f, { 250.0f }, jumpBoundDb },
    };
    for (const auto& c : cases)
    {
        const auto moved = aboveTheTone (run (c.module, c.parameter, c.start, c.ticks));
        const auto still = aboveTheTone (run (c.module, c.parameter, c.start, std::vector<float> (c.ticks.size(), c.start)));
        double peak = 0.0;
        for (size_t i = (size_t) (blocksBefore * block); i < still.size(); ++i)
            peak = std::max (peak, (double) std::abs (moved[i] - still[i]));
        EXPECT_LT (juce::Decibels::gainToDecibels (peak, -200.0), c.boundDb)
            << c.module.name << ", " << c.parameter << " from " << c.start << " over " << c.ticks.size() << " ticks";
    }
}
