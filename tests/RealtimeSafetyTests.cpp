#include "ProcessorTestSupport.h"

#include <cstdlib>
#include <new>

// Counts heap allocations made while a block runs: the audio thread must make none.
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
}

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
int allocationsWhileProcessing (XeloMasterProcessor& processor, int blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (9);
    int total = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
        allocations = 0;
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        total += allocations;
    }
    return total;
}
}

TEST (RealtimeSafety, ProcessingAllocatesNothing)
{
    XeloMasterProcessor processor;
    for (const char* power : { "eq_on", "le_on", "dyn_on", "exc_on", "img_on", "clip_on", "max_on", "match_on",
                               "res_on", "tr_on", "tape_on", "vc_on", "dither_on", "eq1_on", "eq8_on", "eq3_dyn" })
        setParameter (processor, power, 1.0f);
    setParameter (processor, "dither_shape", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    processor.referenceAudio.setSize (2, 48000);
    processor.referenceFileRate = 44100.0;
    processor.rebuildReferencePlayback();

    EXPECT_EQ (allocationsWhileProcessing (processor, 50, 512), 0);

    // Every listening aid, parameters moving, mid and side everywhere, odd block sizes.
    processor.monitorSource.store (2);
    processor.levelMatch.store (true);
    processor.streamingService.store (1);
    processor.referenceSeek.store (0.5f);
    processor.resonanceListen.store (true);
    for (const char* choice : { "le_chan", "dyn_chan", "exc_chan", "clip_chan", "match_chan", "res_chan", "tr_chan",
                                "tape_chan", "vc_chan", "eq3_chan" })
        setParameter (processor, choice, 2.0f);
    setParameter (processor, "input_gain", 3.0f);
    setParameter (processor, "eq3_gain", 6.0f);
    setParameter (processor, "dyn_xover1", 300.0f);
    setParameter (processor, "max_quality", 2.0f);
    setParameter (processor, "max_mode", 4.0f);
    setParameter (processor, "tape_speed", 0.0f);
    EXPECT_EQ (allocationsWhileProcessing (processor, 50, 1000), 0);
    processor.monitorSource.store (1);
    EXPECT_EQ (allocationsWhileProcessing (processor, 20, 37), 0);
}

TEST (RealtimeSafety, NonFiniteParameterValuesNeverReachTheSound)
{
    // A host or a bad state could leave a raw value that is not a number.
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            processor.parameters.getRawParameterValue (ranged->getParameterID())
                ->store (std::numeric_limits<float>::quiet_NaN());

    bool finite = true;
    juce::Random random (6);
    run (processor, 44100, 512, [&] (int, int) { return 0.5f * (random.nextFloat() - 0.5f); },
         [&] (int, float l, float r) { finite = finite && std::isfinite (l) && std::isfinite (r); });
    EXPECT_TRUE (finite);
}
