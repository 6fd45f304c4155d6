/*
 * Checks the match equaliser twice: alone, with gains handed straight to xelo::MatchEq, and inside
 * the whole processor. A test usually prepares the equaliser, sets amount and channel mode, hands
 * over a set of gains and then processes blocks, because a new set only comes into force inside
 * process. Results are read from the sound, by comparing a sine's level before and after, or from
 * the equaliser's own list of active bells and applied gains. Two tests cover the hand-over
 * between a writing thread and the audio side, and two cover filter memory after a pause.
 */
#include "processor/modules/MatchEq.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Gains = std::array<float, xelo::MatchEq::numSections>;

// The index k must lie in 0 to 14. Most tests use k = 8, the bell centred on 1000 Hz, so a 1 kHz
// sine meets its full gain.
Gains oneBell (int k, float db)
{
    Gains g {};
    g[(size_t) k] = db;
    return g;
}

// The phase is computed in double from the sample index rather than accumulated, so long signals
// do not drift. The amplitude of 0.25 cancels out wherever output is compared with input.
std::vector<float> sine (size_t n, double rate, double hz)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return v;
}

// Start must be below the vector's size: with nothing left to average the division is 0 / 0 and
// the result is not a number.
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}

// Steady-state gain in dB of the left path for a sine.
double gainAt (xelo::MatchEq& eq, double rate, double hz)
{
    // One second of signal, whatever the rate. The equaliser must already be prepared for this
    // same rate, or the sine would meet its bells at shifted frequencies.
    const auto in = sine ((size_t) rate, rate, hz);
    auto left = in, right = in;
    // The last block is shorter when 512 does not divide the length: 48000 samples make 93 full
    // blocks and one of 384.
    for (size_t start = 0; start < left.size(); start += 512)
        eq.process (left.data() + start, right.data() + start, (int) std::min ((size_t) 512, left.size() - start));
    // The filters start from rest, so the first half second holds their transient. Input and
    // output are both measured over the second half only.
    const size_t settled = left.size() / 2;
    return 20.0 * std::log10 (rms (left, settled) / rms (in, settled));
}
} // namespace

TEST (MatchEq, CentresAreEverySecondThirdOctaveBand)
{
    // Neighbours differ by a factor of 2^(2/3), about 1.5874, counted from 1000 Hz at index 8:
    // index 9 gives 1587.4 Hz and index 14, six steps up, 2^4 times 1000 = 16000 Hz.
    const float expected[] = { 24.8f, 39.4f, 62.5f, 99.2f, 157.5f, 250.0f, 396.9f, 630.0f,
                               1000.0f, 1587.4f, 2519.8f, 4000.0f, 6349.6f, 10079.4f, 16000.0f };
    for (int k = 0; k < xelo::MatchEq::numSections; ++k)
        EXPECT_NEAR (xelo::MatchEq::centreFrequency (k), expected[k], expected[k] * 1e-3f) << k;
}

TEST (MatchEq, IsAnIdentityWhenNothingIsToBeDone)
{
    // Three ways to end up with no work: no gain at all, a 9 dB bell scaled by an amount of 0, and
    // a gain of 0.019 dB that is small enough to be dropped.
    const struct
    {
        const char* name;
        Gains gains;
        float amountPercent;
    } cases[] = {
        { "zero gains", Gains {}, 100.0f },
        { "zero amount", oneBell (8, 9.0f), 0.0f },
        { "tiny gains", oneBell (8, 0.019f), 100.0f },
    };

    juce::Random random (2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        xelo::MatchEq eq;
        eq.prepare (48000.0);
        eq.setParameters (c.amountPercent, 0);
        eq.handOver (c.gains);

        std::vector<float> left (4096), right (4096);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }
        const auto inLeft = left, inRight = right;
        eq.process (left.data(), right.data(), (int) left.size());
        // No section may run at all. A bell of nearly 0 dB could still change the last bits
        // through rounding, and the comparisons below are exact.
        EXPECT_EQ (eq.activeCount, 0);
        EXPECT_EQ (left, inLeft);
        EXPECT_EQ (right, inRight);
    }
}

TEST (MatchEq, OneBellLiftsItsCentreByGainTimesAmountAtQ16)
{
    constexpr double rate = 48000.0;
    // The amount scales the gain in decibels, so 6 dB at 50 percent is 3 dB. The last two rows lie
    // three octaves either side of the centre, where the bell must have faded out.
    const struct
    {
        float gainDb, amountPercent;
        double hz, expectedDb, tolerance;
    } cases[] = {
        { 6.0f, 100.0f, 1000.0, 6.0, 0.02 },
        { 6.0f, 50.0f, 1000.0, 3.0, 0.02 },
        { -8.0f, 100.0f, 1000.0, -8.0, 0.02 },
        // Q 1.6 puts the half-gain points about 0.445 octave either side of the centre.
        { 6.0f, 100.0f, 1000.0 * std::pow (2.0, 0.445), 3.0, 0.15 },
        { 6.0f, 100.0f, 1000.0 / std::pow (2.0, 0.445), 3.0, 0.15 },
        { 6.0f, 100.0f, 8000.0, 0.0, 0.1 },
        { 6.0f, 100.0f, 125.0, 0.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        xelo::MatchEq eq;
        eq.prepare (rate);
        eq.setParameters (c.amountPercent, 0);
        eq.handOver (oneBell (8, c.gainDb));
        EXPECT_NEAR (gainAt (eq, rate, c.hz), c.expectedDb, c.tolerance);
    }
}

TEST (MatchEq, ChannelModeChoosesThePathsItFilters)
{
    // Mode 0 filters both paths, 1 only the first and 2 only the second. The path left out must
    // come back bit for bit.
    const struct
    {
        int channel;
        bool firstChanged, secondChanged;
    } cases[] = { { 0, true, true }, { 1, true, false }, { 2, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        xelo::MatchEq eq;
        eq.prepare (48000.0);
        eq.setParameters (100.0f, c.channel);
        eq.handOver (oneBell (8, 6.0f));
        const auto in = sine (2048, 48000.0, 1000.0);
        auto left = in, right = in;
        eq.process (left.data(), right.data(), (int) left.size());
        EXPECT_EQ (left != in, c.firstChanged);
        EXPECT_EQ (right != in, c.secondChanged);
    }
}

TEST (MatchEq, SkipsBellsAtOrAboveFortyFivePercentOfTheRate)
{
    Gains all;
    all.fill (3.0f);
    // The limits are 14400, 19845 and 3600 Hz. At 32 kHz only the 16 kHz bell falls out; at 8 kHz
    // the bells from 4000 Hz up do, which leaves indices 0 to 10.
    const struct
    {
        double rate;
        int active;
    } cases[] = { { 32000.0, 14 }, { 44100.0, 15 }, { 8000.0, 11 } };

    xelo::MatchEq eq;
    eq.setParameters (100.0f, 0);
    eq.handOver (all);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Each prepare rebuilds the sections for its rate with the gains already held.
        eq.prepare (c.rate);
        // One sample is enough, since the test reads the section list and not the sound.
        float l = 0.0f, r = 0.0f;
        eq.process (&l, &r, 1);
        // Asserted, because the loop below uses the count as its bound. The skipped bells are the
        // highest ones, so the remaining indices run from 0 without gaps.
        ASSERT_EQ (eq.activeCount, c.active);
        for (int a = 0; a < eq.activeCount; ++a)
            EXPECT_EQ (eq.activeIndices[a], a);
    }
}

// A filter feeds its output back, so one coefficient that is not a number would spoil every later
// sample. Such gains must count as 0 while the valid bell beside them still works.
TEST (MatchEq, IgnoresGainsThatAreNotNumbers)
{
    Gains gains {};
    gains[2] = std::numeric_limits<float>::quiet_NaN();
    gains[5] = std::numeric_limits<float>::infinity();
    gains[11] = -std::numeric_limits<float>::infinity();
    gains[8] = 6.0f;

    xelo::MatchEq eq;
    eq.prepare (48000.0);
    eq.setParameters (100.0f, 0);
    eq.handOver (gains);
    EXPECT_NEAR (gainAt (eq, 48000.0, 1000.0), 6.0, 0.05);
    ASSERT_EQ (eq.activeCount, 1);
    EXPECT_EQ (eq.activeIndices[0], 8);
    EXPECT_EQ (eq.appliedGains[2], 0.0f);
    EXPECT_EQ (eq.appliedGains[5], 0.0f);
}

TEST (MatchEq, AHandOverWhileTheLockIsHeldIsTakenOnALaterBlock)
{
    xelo::MatchEq eq;
    eq.prepare (48000.0);
    eq.setParameters (100.0f, 0);
    eq.handOver (oneBell (8, 6.0f));
    float l = 0.0f, r = 0.0f;
    eq.process (&l, &r, 1);
    ASSERT_EQ (eq.activeCount, 1);

    // A writer is half-way through its hand-over: the block keeps the sections it has.
    eq.lock.enter();
    // Bell 8 keeps its 6 dB in the pending set, so once this set is taken two bells are active.
    // The raised version is what tells process that there is something new.
    eq.pendingGains[3] = -4.0f;
    eq.pendingVersion.fetch_add (1);
    // The lock is held by this very thread, so process may only try it; waiting for it would hang
    // the test.
    eq.process (&l, &r, 1);
    EXPECT_EQ (eq.activeCount, 1);
    EXPECT_EQ (eq.appliedGains[3], 0.0f);
    eq.lock.exit();

    eq.process (&l, &r, 1);
    EXPECT_EQ (eq.activeCount, 2);
    EXPECT_EQ (eq.appliedGains[3], -4.0f);
    EXPECT_EQ (eq.appliedVersion, eq.pendingVersion.load());
}

TEST (MatchEq, NeverTakesOverAHalfWrittenSet)
{
    xelo::MatchEq eq;
    eq.prepare (48000.0);
    eq.setParameters (100.0f, 0);

    std::atomic<bool> stop { false };
    std::atomic<int> handOvers { 0 };
    // Each set holds a single value throughout, so any applied set whose gains differ from one
    // another must be a blend of two hand-overs.
    std::thread writer ([&] {
        Gains a, b;
        a.fill (2.0f);
        b.fill (-3.0f);
        for (int i = 0; ! stop; ++i)
        {
            eq.handOver (i % 2 == 0 ? a : b);
            ++handOvers;
        }
    });

    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    int mixed = 0;
    int taken = 0;
    while (handOvers.load() == 0)
        std::this_thread::yield();
    // Ends after 500 sets taken. The cap on blocks makes the test fail instead of running forever
    // if sets stop arriving.
    for (int block = 0; block < 2000000 && taken < 500; ++block)
    {
        // A take-over shows as a changed version. Several hand-overs between two blocks count as
        // one, since only the latest is there to be taken.
        const int before = eq.appliedVersion;
        eq.process (left.data(), right.data(), (int) left.size());
        taken += eq.appliedVersion != before ? 1 : 0;
        for (int k = 1; k < xelo::MatchEq::numSections; ++k)
            mixed += eq.appliedGains[k] != eq.appliedGains[0] ? 1 : 0;
    }
    stop = true;
    writer.join();
    EXPECT_EQ (taken, 500);
    EXPECT_GT (handOvers.load(), taken);
    EXPECT_EQ (mixed, 0);
}

TEST (MatchEq, SwitchedOnAgainItDoesNotReplayOldFilterStates)
{
    xelo::MatchEq eq;
    eq.prepare (48000.0);
    eq.setParameters (100.0f, 0);
    // Bell 1 is centred on 39.4 Hz, right by the 40 Hz tone. A low bell with this much gain decays
    // slowly, so any state left over would be plain to see in the silence.
    eq.handOver (oneBell (1, 12.0f));
    auto left = sine (4800, 48000.0, 40.0), right = left;
    eq.process (left.data(), right.data(), (int) left.size());

    // Skipped while switched off, then back on with silence: nothing may ring out.
    eq.rest();
    std::vector<float> silentLeft (512, 0.0f), silentRight (512, 0.0f);
    eq.process (silentLeft.data(), silentRight.data(), (int) silentLeft.size());
    EXPECT_EQ (silentLeft, std::vector<float> (512, 0.0f));
    EXPECT_EQ (silentRight, std::vector<float> (512, 0.0f));
}

TEST (MatchEqInProcessor, RunsHandedOverGainsOnlyWhileSwitchedOn)
{
    constexpr double rate = 48000.0;
    // Returns the gain in dB at 1 kHz. Both measured halves hold 500 whole periods of 48 samples,
    // so the processor's delay does not affect the ratio. With the module on, 8 dB at 50 percent
    // gives 4 dB.
    const auto levelDb = [&] (bool on) {
        xelo::XeloMasterProcessor processor;
        xelo::test::switchAllModulesOff (processor);
        xelo::test::setParameter (processor, "match_on", on ? 1.0f : 0.0f);
        xelo::test::setParameter (processor, "match_amount", 50.0f);
        processor.prepareToPlay (rate, 512);
        processor.matchEq.handOver (oneBell (8, 8.0f));

        const auto in = sine (48000, rate, 1000.0);
        std::vector<float> out;
        xelo::test::run (processor, (int) in.size(), 512, [&] (int i, int) { return in[(size_t) i]; },
                         [&] (int, float l, float) { out.push_back (l); });
        return 20.0 * std::log10 (rms (out, 24000) / rms (in, 24000));
    };
    EXPECT_NEAR (levelDb (true), 4.0, 0.05);
    EXPECT_NEAR (levelDb (false), 0.0, 1e-6);
}

TEST (MatchEqInProcessor, ComingBackOnAfterBeingSkippedRingsNothingOut)
{
    constexpr double rate = 48000.0;
    xelo::XeloMasterProcessor processor;
    xelo::test::switchAllModulesOff (processor);
    xelo::test::setParameter (processor, "match_on", 1.0f);
    xelo::test::setParameter (processor, "match_amount", 100.0f);
    processor.prepareToPlay (rate, 512);
    processor.matchEq.handOver (oneBell (0, 12.0f));
    // The output lags the input by this many samples, so the tone's tail is still leaving after
    // the input has gone silent.
    const int latency = processor.getLatencySamples();

    // A low tone with the bell on, one silent block switched off, then silence switched on.
    const auto tone = sine (5120, rate, 25.0);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The tone fills blocks 0 to 9 exactly (10 * 512 = 5120). Block 10 is silent with the module
    // off, and blocks 11 to 29 are silent with it on again.
    for (int block = 0; block < 30; ++block)
    {
        xelo::test::setParameter (processor, "match_on", block == 10 ? 0.0f : 1.0f);
        for (int i = 0; i < 512; ++i)
        {
            const int t = block * 512 + i;
            const float v = t < (int) tone.size() ? tone[(size_t) t] : 0.0f;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    // From here the delayed tone has left completely, so anything but an exact zero would come
    // from old filter memory.
    for (size_t i = tone.size() + (size_t) latency; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;
}
