/*
 * Replaces a stretch of music with non-finite, denormal, full-scale or enormous samples and checks
 * that the chain's output and its published readings stay finite. The play function runs a
 * processor over the mix and folds what it sees into an Output, which the tests judge afterwards.
 * The first test also plays the music alone through a second processor and compares levels at the
 * end, so a chain that survives but stays silent or ducked fails too. The second reuses one
 * processor for two plays, and the last drives a ResonanceTamer directly.
 */
#include "ProcessorTestSupport.h"

#include <functional>
#include <limits>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// About 0.891 as a linear gain, the form in which sample peaks are compared with it.
const float ceiling = std::pow (10.0f, -1.0f / 20.0f); // the Maximizer's default, -1 dBTP

using Signal = std::function<float (int, int)>; // sample index, channel

struct BadInput
{
    const char* name;
    Signal signal;
    double recoveryDb = 0.5; // how close to the clean chain the output is a second later
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The lambdas capture nothing, because nan and inf are namespace-scope constants. The 60 Hz square
// flips every 400 samples, a period of 800 at 48 kHz. 1e-40 lies below the smallest normal float,
// about 1.2e-38. Since 97 and 512 share no factor, the sporadic NaN lands at a different offset
// from one block to the next.
const BadInput badInputs[] = {
    { "NaN", [] (int, int) { return nan; } },
    { "NaN in the left channel only", [] (int i, int ch) { return ch == 0 ? nan : 0.3f * std::sin (0.05f * (float) i); } },
    { "NaN now and then", [] (int i, int) { return i % 97 == 0 ? nan : 0.5f * std::sin (0.01f * (float) i); } },
    { "+Inf", [] (int, int) { return inf; } },
    { "-Inf", [] (int, int) { return -inf; } },
    { "Inf of alternating sign", [] (int i, int) { return i % 2 == 0 ? inf : -inf; } },
    { "denormals", [] (int i, int) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f; } },
    { "full-scale square at 60 Hz", [] (int i, int) { return (i / 400) % 2 == 0 ? 1.0f : -1.0f; } },
    { "full-scale square at half the rate", [] (int i, int) { return i % 2 == 0 ? 1.0f : -1.0f; } },
    { "DC +1", [] (int, int) { return 1.0f; } },
    { "DC -1", [] (int, int) { return -1.0f; } },
    { "1e30", [] (int, int) { return 1.0e30f; }, 3.0 },
    { "-1e30 in one channel, +1e30 in the other", [] (int, int ch) { return ch == 0 ? -1.0e30f : 1.0e30f; }, 3.0 },
    { "1e30 of alternating sign", [] (int i, int) { return i % 2 == 0 ? 1.0e30f : -1.0e30f; }, 3.0 },
};

// Every value the processor publishes to the editor and the assistant.
std::vector<float> publishedValues (XeloMasterProcessor& p)
{
    // The order of the values doesn't matter, as they are only tested for being finite. A new
    // published value has to be added here by hand to be covered.
    std::vector<float> values;
    for (auto* meter : { &p.inputMeter, &p.outputMeter })
        for (auto* field : { &meter->momentary, &meter->shortTerm, &meter->integrated, &meter->truePeak })
            values.push_back (field->load());
    for (auto& hold : p.peakHolds)
        values.push_back (hold.peek());
    for (auto& movement : p.eqMovement)
        values.push_back (movement.peek());
    for (auto& value : p.multibandDynamics.gainReductionDb)
        values.push_back (value.peek());
    for (auto& value : p.transients.activityDb)
        values.push_back (value.peek());
    for (auto& value : p.resonance.reductionDisplay)
        values.push_back (value.load());
    values.push_back (p.lowEnd.activityDb.peek());
    values.push_back (p.vintageComp.gainReductionDb.peek());
    values.push_back (p.maximizer.gainReductionDb.peek());
    values.push_back (p.clipper.overCeilingDb.peek());
    values.push_back (p.tape.saturationLevel.peek());
    values.push_back (p.levelMatchGainDb.load());
    values.push_back (p.streamingGainDb.load());
    values.push_back (p.referencePosition.load());
    // Takes a sample of the scope, one index in 61, from both channels before and after the chain.
    for (int i = 0; i < xelo::ScopeBuffer::size; i += 61)
        values.insert (values.end(), { p.inputScope.leftAt (i), p.inputScope.rightAt (i), p.outputScope.leftAt (i),
                                       p.outputScope.rightAt (i) });
    return values;
}

bool allFinite (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}

// Level over the half-open range from..to. The sum is kept in double so that thousands of small
// squares don't lose precision, and an empty range divides by 1 and gives 0.
float rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return (float) std::sqrt (sum / std::max (1, to - from));
}

struct Output
{
    std::vector<float> left, right;
    // Both flags latch: one bad value anywhere in the run leaves them false to the end.
    bool finite = true;
    bool publishedFinite = true;
    float peak = 0.0f;
};

// Music, then `bad` for the middle stretch, then music again; every module and the Maximizer on.
Output play (XeloMasterProcessor& processor, const Stereo& music, int badFrom, int badTo, const Signal& bad)
{
    Output out { std::vector<float> ((size_t) music.size()), std::vector<float> ((size_t) music.size()) };
    run (
        processor, music.size(), block,
        [&] (int i, int ch)
        {
            // With badFrom equal to badTo this is never true, so an empty Signal may be passed;
            // calling one would throw.
            if (i >= badFrom && i < badTo)
                return bad (i, ch);
            return ch == 0 ? music.left[(size_t) i] : music.right[(size_t) i];
        },
        [&] (int i, float l, float r)
        {
            out.left[(size_t) i] = l;
            out.right[(size_t) i] = r;
            out.finite = out.finite && std::isfinite (l) && std::isfinite (r);
            // A NaN loses every comparison inside std::max, so it never shows up in the peak. That
            // is why finiteness is tracked separately, and why a peak under the ceiling proves
            // nothing without it.
            out.peak = std::max ({ out.peak, std::abs (l), std::abs (r) });
            // Published values are read once per block, at its last sample. After the first
            // failure the && skips the reading altogether.
            if (i % block == block - 1)
                out.publishedFinite = out.publishedFinite && allFinite (publishedValues (processor));
        });
    return out;
}

void prepareWithEveryModule (XeloMasterProcessor& processor)
{
    switchEveryModuleOn (processor);
    processor.prepareToPlay (rate, block);
}
}

// At 48 kHz the bad stretch covers samples 24000 to 48000 of 96000. Levels are compared from 91200
// on, so the chain has had 0.9 s to settle.
TEST (HostileInput, NeverEscapesAndTheChainRecoversWithinASecond)
{
    const int musicBefore = (int) (0.5 * rate);
    const int badLength = (int) (0.5 * rate);
    const int badEnd = musicBefore + badLength;
    const int total = badEnd + (int) rate;
    const auto music = kickAndBass (total, rate, 0.8f);

    // What the same chain gives for the music alone.
    XeloMasterProcessor clean;
    prepareWithEveryModule (clean);
    const auto expected = play (clean, music, 0, 0, {});
    // Stops here on failure, since the comparisons below mean nothing without a finite reference.
    ASSERT_TRUE (expected.finite);

    // The last tenth of the second after the bad stretch.
    const int from = total - (int) (0.1 * rate);
    const float expectedLeft = rms (expected.left, from, total), expectedRight = rms (expected.right, from, total);

    for (const auto& bad : badInputs)
    {
        SCOPED_TRACE (bad.name);
        // A fresh processor for each input, so that damage left by one can't be blamed on the
        // next.
        XeloMasterProcessor processor;
        prepareWithEveryModule (processor);
        const auto got = play (processor, music, musicBefore, badEnd, bad.signal);

        EXPECT_TRUE (got.finite);
        EXPECT_TRUE (got.publishedFinite);
        // Covers the whole run, the bad stretch included, with no tolerance.
        EXPECT_LE (got.peak, ceiling);
        // Compressors slammed by a level far over full scale still let go along their release.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (got.left, from, total)),
                     juce::Decibels::gainToDecibels (expectedLeft), bad.recoveryDb);
        // The channels are compared separately because some inputs differ between left and right.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (got.right, from, total)),
                     juce::Decibels::gainToDecibels (expectedRight), bad.recoveryDb);
    }
}

TEST (HostileInput, ListeningAidsAndMetersStayFinite)
{
    // The level match, the preview and the monitoring mix read the meters that saw the bad input.
    for (const auto& bad : badInputs)
    {
        SCOPED_TRACE (bad.name);
        XeloMasterProcessor processor;
        prepareWithEveryModule (processor);
        processor.levelMatch.store (true);
        processor.streamingService.store (2);

        const auto music = pinkNoise ((int) rate, 0.5f);
        const auto got = play (processor, music, (int) (0.2 * rate), (int) (0.6 * rate), bad.signal);
        EXPECT_TRUE (got.finite);
        EXPECT_TRUE (got.publishedFinite);

        // Same processor, not prepared again: the second play starts with whatever state the first
        // left behind, and the bad signal comes at once, for 0.3 s, with no music before it.
        processor.monitorSource.store (1);
        const auto heardOriginal = play (processor, music, 0, (int) (0.3 * rate), bad.signal);
        EXPECT_TRUE (heardOriginal.finite);
        EXPECT_TRUE (heardOriginal.publishedFinite);
    }
}

TEST (HostileInput, ResonanceComesBackFromALevelThatOverflowsItsSpectrum)
{
    // Fed directly, without the road's input guard: energies beyond the float range.
    xelo::ResonanceTamer resonance;
    resonance.prepare (rate);
    resonance.setParameters (80.0f, 50.0f, 50.0f, 50.0f, 200.0f, 12000.0f, 0, false);
    std::vector<float> left ((size_t) block), right ((size_t) block);
    bool finiteAfter = true;
    // Blocks 20 to 29 carry 1e30, whose square is far beyond the largest float, about 3.4e38. The
    // sine's phase follows the running sample index, so it has no jumps between ordinary blocks.
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < block; ++i)
            left[(size_t) i] = right[(size_t) i] = b >= 20 && b < 30 ? 1.0e30f : 0.3f * std::sin (0.02f * (float) (b * block + i));
        resonance.process (left.data(), right.data(), block, true);
        // Output is only judged from block 40, ten blocks or about 0.1 s after the last huge one;
        // until then non-finite samples are tolerated.
        if (b >= 40)
            for (int i = 0; i < block; ++i)
                finiteAfter = finiteAfter && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
    }
    EXPECT_TRUE (finiteAfter);
    for (auto& value : resonance.reductionDisplay)
        EXPECT_TRUE (std::isfinite (value.load()));
    // The buffers are processed in place, so left now holds the last block's output. The sine
    // going in peaks at 0.3, so staying under 0.5 shows that no huge level lingers.
    EXPECT_LT (*std::max_element (left.begin(), left.end()), 0.5f);
}
