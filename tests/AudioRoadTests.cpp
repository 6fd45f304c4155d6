/*
 * Feeds synthetic signals through the processor and compares what comes out, often sample by
 * sample, with values worked out by hand for gain ramps, fades, dither, peaks, loudness matching
 * and reference playback. Many tests set parameters, prepare, run until delays and fades have
 * settled, then change one control and record the samples that follow. The processor keeps its
 * state from one run to the next, while the index passed to the callbacks starts again at 0. Some
 * tests also reach into the processor's members, to set up a state or to read one that the audio
 * does not show.
 */
#include "ProcessorTestSupport.h"

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
// A prepared processor whose chain only delays: every module off, unity gains.
struct QuietChain : ::testing::Test
{
    // The latency is read after prepareToPlay; until a test calls this, the latency member stays 0
    // and must not be used as an offset.
    void prepare (double rate, int block = 512)
    {
        switchAllModulesOff (processor);
        processor.prepareToPlay (rate, block);
        latency = processor.getLatencySamples();
    }

    XeloMasterProcessor processor;
    int latency = 0;
};

// The input is a plain function pointer, so only free functions and lambdas without captures fit.
// Both channels get the same signal, and a second call carries on from the state the first one
// left.
std::vector<float> collectLeft (XeloMasterProcessor& processor, int total, int block, float (*input) (int))
{
    std::vector<float> out ((size_t) total);
    run (processor, total, block, [input] (int i, int) { return input (i); },
         [&] (int i, float l, float) { out[(size_t) i] = l; });
    return out;
}

// With a constant input, each output sample divided by 0.5 is the gain at that moment.
float constantHalf (int) { return 0.5f; }
}

TEST_F (QuietChain, OriginalIsTheRawInputDelayedByTheReportedLatency)
{
    // The road's own delay is checked with a latency the modules do not have, and with their own.
    for (const int reported : { -1, 2500, 60000 })
    {
        XeloMasterProcessor fresh;
        switchAllModulesOff (fresh);
        // Applied alone, either gain would turn 0.5 into about 2.0 or 0.126, so the exact
        // comparison below would fail.
        setParameter (fresh, "input_gain", 12.0f); // the original is taken before the input gain
        setParameter (fresh, "output_gain", -12.0f);
        fresh.prepareToPlay (48000.0, 512);
        if (reported >= 0)
            fresh.setLatencySamples (reported);
        // A ring of N samples can hold a signal back by N - 1 at most, so a longer reported
        // latency is expected to be cut to that.
        const int delay = juce::jmin (fresh.getLatencySamples(), fresh.dryRing.size - 1);

        fresh.monitorSource.store (1);
        runSilence (fresh, 48000); // let the 120 ms fade to the original finish

        const int total = delay + 1000;
        // Two impulses of different size and sign show that order, spacing and polarity survive.
        // The block of 333 does not divide the length evenly, so the ring is also read across
        // uneven block edges.
        const auto out = collectLeft (fresh, total, 333, [] (int i) { return i == 0 ? 0.5f : (i == 7 ? -0.25f : 0.0f); });
        for (int i = 0; i < total; ++i)
        {
            const float expected = i == delay ? 0.5f : (i == delay + 7 ? -0.25f : 0.0f);
            ASSERT_EQ (out[(size_t) i], expected) << "sample " << i << " reported " << reported;
        }
    }
}

TEST_F (QuietChain, InputGainRampsLinearlyOverFiftyMilliseconds)
{
    prepare (44100.0);
    runSilence (processor, 4096);
    setParameter (processor, "input_gain", 6.0f);

    // 50 ms at 44100 Hz is 2205 samples.
    const int ramp = 2205;
    // The gain acts before the delay, so the ramp is heard only after latency samples; the extra
    // 100 show the settled gain.
    const auto out = collectLeft (processor, latency + ramp + 100, 512, constantHalf);
    // 6 dB is 10^(6/20) = 10^0.3, about 1.995.
    const float target = std::pow (10.0f, 0.3f);
    const float step = (target - 1.0f) / (float) ramp;
    for (int k = 0; k < ramp + 100; ++k)
    {
        // The first sample already carries one step, hence k + 1: k = 0 gives 1 + step, and k =
        // 2204 gives the target itself.
        const float gain = k < ramp ? 1.0f + step * (float) (k + 1) : target;
        ASSERT_NEAR (out[(size_t) (latency + k)], 0.5f * gain, 1e-4f) << k;
    }
    // The last ramp sample must be bit-equal to the settled value, while the one before it must
    // still differ. Together they pin the ramp to exactly 2205 samples, which the tolerance above
    // could not do.
    EXPECT_EQ (out[(size_t) (latency + ramp - 1)], out[(size_t) (latency + ramp + 50)]);
    EXPECT_NE (out[(size_t) (latency + ramp - 2)], out[(size_t) (latency + ramp - 1)]);
}

TEST_F (QuietChain, OutputGainRampsLinearlyOverFiftyMilliseconds)
{
    prepare (48000.0);
    // Fills the delay with the constant first, so that the recording starts at a steady 0.5 rather
    // than in the silence of the latency.
    run (processor, latency + 4096, 512, [] (int, int) { return 0.5f; }, [] (int, float, float) {});
    setParameter (processor, "output_gain", -6.0f);

    const int ramp = 2400;
    // No latency offset here, unlike the input gain: this gain acts after the delay, so sample 0
    // already shows the first step.
    const auto out = collectLeft (processor, ramp + 100, 512, constantHalf);
    const float target = std::pow (10.0f, -0.3f);
    for (int k = 0; k < ramp + 100; ++k)
    {
        const float gain = k < ramp ? 1.0f + (target - 1.0f) * (float) (k + 1) / (float) ramp : target;
        ASSERT_NEAR (out[(size_t) k], 0.5f * gain, 1e-4f) << k;
    }
    EXPECT_EQ (out[(size_t) ramp - 1], out[(size_t) ramp + 50]);
    EXPECT_NE (out[(size_t) ramp - 2], out[(size_t) ramp - 1]);
}

TEST_F (QuietChain, SwitchingToTheOriginalCrossFadesOver120Milliseconds)
{
    // Input gain -12 dB: the master is a quarter of the original, so the mix shows both ramps.
    setParameter (processor, "input_gain", -12.0f);
    prepare (48000.0);
    // Both the master and the delayed original must be steady before the switch, or the mix would
    // also show their onsets.
    run (processor, latency + 8192, 512, [] (int, int) { return 0.5f; }, [] (int, float, float) {});
    processor.monitorSource.store (1);

    // 120 ms at 48000 Hz is 5760 samples.
    const int ramp = 5760;
    const auto out = collectLeft (processor, ramp + 100, 512, constantHalf);
    const float master = 0.5f * std::pow (10.0f, -0.6f);
    for (int k = 0; k < ramp + 100; ++k)
    {
        const float t = k < ramp ? (float) (k + 1) / (float) ramp : 1.0f;
        // The fade is linear in amplitude. Halfway, at k = 2879, t is 0.5 and the mix is 0.5 *
        // 0.1256 + 0.5 * 0.5, about 0.313.
        ASSERT_NEAR (out[(size_t) k], (1.0f - t) * master + t * 0.5f, 1e-4f) << k;
    }
    // At the end of the fade no trace of the master may remain, so the original comes out
    // bit-exact.
    EXPECT_EQ (out[(size_t) ramp - 1], 0.5f);
    EXPECT_NE (out[(size_t) ramp - 2], 0.5f);
}

TEST_F (QuietChain, DitherPutsEverySampleOnTheBitGrid)
{
    struct Case
    {
        int bitsIndex, shape;
        float step;
    };
    // The index does not follow the depth: 0, 1 and 2 give steps of 2^-15, 2^-23 and 2^-19, the
    // steps of 16, 24 and 20 bits.
    const Case cases[] = { { 0, 0, 1.0f / 32768.0f },   { 1, 0, 1.0f / 8388608.0f }, { 2, 0, 1.0f / 524288.0f },
                           { 0, 1, 1.0f / 32768.0f },   { 1, 1, 1.0f / 8388608.0f }, { 2, 1, 1.0f / 524288.0f } };
    for (const auto& c : cases)
    {
        XeloMasterProcessor fresh;
        switchAllModulesOff (fresh);
        setParameter (fresh, "dither_on", 1.0f);
        setParameter (fresh, "dither_bits", (float) c.bitsIndex);
        setParameter (fresh, "dither_shape", (float) c.shape);
        fresh.prepareToPlay (44100.0, 512);

        juce::Random random (7);
        bool onGrid = true, silenceWithinOneStep = true;
        // Noise for 10000 samples, then silence, so one run covers both the grid under signal and
        // the dither left over in silence.
        run (fresh, 20000, 512, [&] (int i, int) { return i < 10000 ? random.nextFloat() - 0.5f : 0.0f; },
             [&] (int i, float l, float r) {
                 for (const float y : { l, r })
                 {
                     // Each step is a power of two, so the division is exact and a sample on the
                     // grid gives a whole number without any tolerance.
                     const double units = (double) y / (double) c.step;
                     onGrid = onGrid && units == std::round (units);
                     // Silence reaches the output only after the latency. Unshaped dither is the
                     // difference of two draws from 0 to 1, so it rounds to -1, 0 or 1 step;
                     // shaping feeds errors back and may go beyond that, so it is left out.
                     if (i >= 10000 + fresh.getLatencySamples() && c.shape == 0)
                         silenceWithinOneStep = silenceWithinOneStep && std::abs (units) <= 1.0;
                 }
             });
        EXPECT_TRUE (onGrid) << c.bitsIndex << " " << c.shape;
        EXPECT_TRUE (silenceWithinOneStep) << c.bitsIndex;
    }
}

TEST_F (QuietChain, DitherDrawsLeftThenRightInEverySubBlock)
{
    // Silence in, so the output is the dither alone; its draw order shows how the block was split.
    struct Case
    {
        int preparedBlock, bufferSize;
        std::vector<int> subBlocks;
    };
    // A buffer longer than the prepared block is cut: 1000 becomes 512 + 488. The last case
    // expects pieces of 32 although 16 was prepared, so the piece size is not simply the prepared
    // one.
    const Case cases[] = { { 512, 1000, { 512, 488 } }, { 512, 100, { 100 } }, { 16, 64, { 32, 32 } } };
    for (const auto& c : cases)
        for (const int shape : { 0, 1 })
        {
            XeloMasterProcessor fresh;
            switchAllModulesOff (fresh);
            setParameter (fresh, "dither_on", 1.0f);
            setParameter (fresh, "dither_shape", (float) shape);
            fresh.prepareToPlay (44100.0, c.preparedBlock);
            // Seeded after prepareToPlay and right before the block, so that the processor and the
            // reference generator start from the same state.
            fresh.ditherRandom.setSeed (1234);

            juce::AudioBuffer<float> buffer (2, c.bufferSize);
            buffer.clear();
            juce::MidiBuffer midi;
            fresh.processBlock (buffer, midi);

            juce::Random reference (1234);
            const float q = 1.0f / 32768.0f;
            // Per channel, the last error and the one before it. They live outside the sub-block
            // loop because the shaping carries on across the cuts.
            float errors[2][2] {};
            int start = 0;
            for (const int n : c.subBlocks)
            {
                // All left samples of a piece are drawn before its right ones, two draws each.
                // With 512 + 488, left 0..511 uses draws 0..1023, right 0..511 uses 1024..2047,
                // and left 512 starts at draw 2048, so another split would give other values.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = start; i < start + n; ++i)
                    {
                        // Two statements fix which draw comes first; inside one expression the
                        // compiler could call nextFloat in either order.
                        const float u1 = reference.nextFloat();
                        const float u2 = reference.nextFloat();
                        float expected;
                        if (shape == 0)
                            expected = std::round (0.0f / q + (u1 - u2)) * q;
                        else
                        {
                            auto& e = errors[ch];
                            // Both old errors are used before the history shifts. From zero
                            // history x is 0; if that sample rounds to +q, the error is q and the
                            // next x is -1.2q.
                            const float x = 0.0f - (1.2f * e[0] - 0.4f * e[1]);
                            e[1] = e[0];
                            expected = std::round (x / q + (u1 - u2)) * q;
                            e[0] = expected - x;
                        }
                        // Equality is exact, so the arithmetic above has to keep the processor's
                        // order of float operations as well as its formula.
                        ASSERT_EQ (buffer.getSample (ch, i), expected)
                            << "block " << c.bufferSize << " shape " << shape << " ch " << ch << " i " << i;
                    }
                start += n;
            }
        }
}

TEST_F (QuietChain, NoiseShapingRecoversFromABadError)
{
    setParameter (processor, "dither_on", 1.0f);
    setParameter (processor, "dither_shape", 1.0f);
    prepare (44100.0);
    // Set after preparing, directly into the feedback history: one bad value as left's last error,
    // one as right's older error. Left alone, they would be fed back into every later sample.
    processor.shapingErrors[0][0] = std::numeric_limits<float>::quiet_NaN();
    processor.shapingErrors[1][1] = std::numeric_limits<float>::infinity();

    bool finite = true;
    run (processor, 4096, 512, [] (int, int) { return 0.0f; },
         [&] (int, float l, float r) { finite = finite && std::isfinite (l) && std::isfinite (r); });
    // Counted from the first sample, so not even the first output after the bad error may be
    // non-finite.
    EXPECT_TRUE (finite);
}

TEST (AudioRoad, NonFiniteInputDoesNotPoisonTheChain)
{
    // Default settings, every module that exists switched on.
    XeloMasterProcessor processor;
    for (const char* power : { "eq_on", "le_on", "dyn_on", "exc_on", "img_on", "clip_on", "max_on", "match_on",
                               "res_on", "tr_on", "tape_on", "vc_on" })
        setParameter (processor, power, 1.0f);
    processor.prepareToPlay (48000.0, 512);

    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    juce::Random random (11);
    int badOutputs = 0, loudOutputs = 0;
    // At index 100 both channels get +infinity, since 100 % 3 is 1. Later left gets -infinity at
    // 2000 (remainder 2) and right gets NaN at 2001 (remainder 0). The rest is noise within 0.1 of
    // zero.
    run (processor, 48000, 512,
         [&] (int i, int ch) { return (i == 100 || i == 2000 + ch) ? bad[i % 3] : 0.2f * (random.nextFloat() - 0.5f); },
         [&] (int i, float l, float r) {
             if (! std::isfinite (l) || ! std::isfinite (r))
                 ++badOutputs;
             // The level is judged only after half a second, which gives the modules time to
             // recover; finiteness is required throughout.
             if (i > 24000 && (std::abs (l) > 1.0f || std::abs (r) > 1.0f))
                 ++loudOutputs;
         });
    EXPECT_EQ (badOutputs, 0);
    EXPECT_EQ (loudOutputs, 0);
    // The input peak must still be a usable number: a NaN or infinity that got into the hold would
    // stay the largest value.
    EXPECT_GT (processor.peakHolds[0].peek(), 0.0f);
    EXPECT_TRUE (std::isfinite (processor.peakHolds[0].peek()));
}

TEST (AudioRoad, ClearsChannelsBeyondTheFirstTwo)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::Random random (5);
    // 1000 samples exceed the prepared 512, so the extra channels have to be cleared over the
    // whole buffer and not just its first piece.
    juce::AudioBuffer<float> buffer (4, 1000);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
}

TEST (AudioRoad, LeavesBuffersItCannotProcessUntouched)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 3, 0.7f);
    juce::MidiBuffer midi;
    processor.processBlock (mono, midi);
    EXPECT_EQ (mono.getSample (0, 3), 0.7f);

    // Two channels but no samples. The peak read below also covers the mono call above: had its
    // 0.7 been metered, the hold would show it.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.peakHolds[0].peek(), 0.0f);
}

TEST (AudioRoad, PeakHoldsAreThePeaksSinceTheLastRead)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // Left's peak is negative, so only a hold that takes magnitudes reports it as positive.
    const auto block = [&] (float leftPeak, float rightPeak) {
        run (processor, 512, 512, [=] (int i, int ch) { return i == 10 ? (ch == 0 ? -leftPeak : rightPeak) : 0.0f; },
             [] (int, float, float) {});
    };

    processor.peakHolds[0].raise (0.7f); // the peak of an earlier block
    block (0.5f, 0.25f);
    // The hold keeps the larger of 0.7 and 0.5, and take also clears it for the next block.
    EXPECT_FLOAT_EQ (processor.peakHolds[0].take(), 0.7f);
    EXPECT_FLOAT_EQ (processor.peakHolds[1].take(), 0.25f);
    block (0.5f, 0.125f);
    // 0.5 is below the earlier 0.7, so it can appear only if take really emptied the hold.
    EXPECT_FLOAT_EQ (processor.peakHolds[0].take(), 0.5f);
    EXPECT_FLOAT_EQ (processor.peakHolds[1].take(), 0.125f);
    block (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (processor.peakHolds[0].peek(), 0.0f);
}

TEST (AudioRoad, InputPeaksAreTakenAfterTheInputGain)
{
    XeloMasterProcessor processor;
    // Set before prepareToPlay, so the gain is in full force at sample 0, where the impulse sits,
    // and not at the start of a ramp.
    setParameter (processor, "input_gain", -6.0f);
    processor.prepareToPlay (44100.0, 512);
    run (processor, 512, 512, [] (int i, int) { return i == 0 ? 1.0f : 0.0f; }, [] (int, float, float) {});
    EXPECT_NEAR (processor.peakHolds[0].peek(), std::pow (10.0f, -0.3f), 1e-5f);
}

TEST (AudioRoad, StreamingPreviewGain)
{
    // The function expects the true peak as a linear amplitude; -6 dBTP becomes about 0.501.
    const auto tp = [] (float dbtp) { return std::pow (10.0f, dbtp / 20.0f); };
    struct Case
    {
        int service;
        float integrated, shortTerm, truePeak, expected;
    };
    // The gain is the service's target minus the loudness. Service 1 aims at -14: -9 gives -5,
    // while -20 asks for +6, but a true peak of -4 leaves only 3 dB below -1, so 3 is expected.
    // Service 2 aims at -16, hence +4 from -20. Indices 0, 7 and -1 give no gain.
    const Case cases[] = {
        { 1, -20.0f, -20.0f, tp (-4.0f), 3.0f },   // turned up to the -1 dBTP headroom
        { 1, -20.0f, -20.0f, tp (-0.5f), 0.0f },   // no headroom
        { 1, -17.0f, -20.0f, tp (-10.0f), 3.0f },  // less than the headroom
        { 1, -9.0f, -9.0f, tp (-1.0f), -5.0f },    // turned down
        { 3, -9.0f, -9.0f, tp (-1.0f), -5.0f },    // whatever the service's flag
        { 3, -20.0f, -20.0f, tp (-10.0f), 0.0f },  // a service that never turns up
        { 6, -100.0f, -10.0f, tp (-1.0f), -5.0f }, // short-term until there is an integrated value
        { 1, -100.0f, -100.0f, 0.0f, 0.0f },       // nothing measured
        { 1, -80.0f, -70.0f, 0.0f, 0.0f },         // too quiet to judge
        { 2, -20.0f, -20.0f, 0.0f, 4.0f },         // no true peak yet: -100 dBTP
        { 0, -9.0f, -9.0f, tp (-1.0f), 0.0f },
        { 7, -9.0f, -9.0f, tp (-1.0f), 0.0f },
        { -1, -9.0f, -9.0f, tp (-1.0f), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (XeloMasterProcessor::streamingPreviewGainDb (c.service, c.integrated, c.shortTerm, c.truePeak),
                     c.expected, 1e-4f)
            << "service " << c.service << " integrated " << c.integrated;
}

TEST (AudioRoad, OfflineRenderIsAlwaysTheMaster)
{
    XeloMasterProcessor realtime, offline;
    for (auto* p : { &realtime, &offline })
    {
        switchAllModulesOff (*p);
        setParameter (*p, "input_gain", -6.0f);
        // The only setting in which the two processors differ; all monitoring controls below are
        // the same for both.
        p->setNonRealtime (p == &offline);
        p->prepareToPlay (44100.0, 512);
        p->monitorSource.store (1);
        p->levelMatch.store (true);
        p->streamingService.store (2);
        p->levelMatchGainDb.store (3.0f);
    }

    const int latency = offline.getLatencySamples();
    std::vector<float> out;
    run (offline, 44100, 512, [] (int, int) { return 0.5f; }, [&] (int, float l, float) { out.push_back (l); });
    // Checked from the first delayed sample, so an offline render may not even begin with a fade.
    // The expected level is 0.5 * 0.501, about 0.2506.
    for (size_t i = (size_t) latency; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 0.5f * std::pow (10.0f, -0.3f), 1e-6f) << i;
    // The 3.0 stored above must have been overwritten, so no gain is shown that was not applied.
    EXPECT_FLOAT_EQ (offline.levelMatchGainDb.load(), 0.0f);

    float last = 0.0f;
    // 44100 samples outlast the 120 ms fade of 5292, so the last one is the original alone.
    // Neither level match nor the streaming service changes it.
    run (realtime, 44100, 512, [] (int, int) { return 0.5f; }, [&] (int, float l, float) { last = l; });
    EXPECT_FLOAT_EQ (last, 0.5f); // the original, before the input gain
}

namespace
{
// A reference whose sample values tell where it is playing.
struct ReferencePlayback : ::testing::Test
{
    // One second at the same rate as the processor, so playback needs no resampling and moves one
    // stored sample per output sample.
    static constexpr int length = 48000;

    void SetUp() override
    {
        switchAllModulesOff (processor);
        processor.prepareToPlay (48000.0, 512);
        processor.referenceAudio.setSize (2, length);
        for (int i = 0; i < length; ++i)
        {
            processor.referenceAudio.setSample (0, i, (float) i / (float) length);
            processor.referenceAudio.setSample (1, i, -(float) i / (float) length);
        }
        processor.referenceFileRate = 48000.0;
        // Has to follow the audio and the rate set above, since playback is rebuilt from them.
        processor.rebuildReferencePlayback();
    }

    int position() const { return juce::roundToInt (processor.referencePosition.load() * (float) length); }

    XeloMasterProcessor processor;
};
}

TEST_F (ReferencePlayback, SeekWaitsUntilTheReferenceIsMixed)
{
    processor.referenceSeek.store (0.5f);
    runSilence (processor, 2048);
    EXPECT_FLOAT_EQ (processor.referenceSeek.load(), 0.5f); // the plain master skips the mix

    processor.monitorSource.store (2);
    runSilence (processor, 512);
    // -1 means that no seek is pending: the block that mixes the reference has taken it.
    EXPECT_FLOAT_EQ (processor.referenceSeek.load(), -1.0f);
    // The seek lands on 24000 and the same block then plays 512 samples, leaving the position at
    // 24512.
    EXPECT_EQ (position(), length / 2 + 512);
}

TEST_F (ReferencePlayback, SeekToTheEndPlaysFromAlmostTheEnd)
{
    processor.monitorSource.store (2);
    processor.referenceSeek.store (1.0f);
    std::vector<float> out;
    run (processor, 8, 8, [] (int, int) { return 0.0f; }, [&] (int, float l, float) { out.push_back (l); });
    // trunc (48000 * 0.9999) = 47995; five samples to the end, then round again from 0.
    const float ramp = 1.0f / 5760.0f;
    // The input is silent, so the output is the fade weight times the reference. The first weight
    // is 1/5760, and the tolerance equals about 28 samples of position.
    EXPECT_NEAR (out[0], ramp * 47995.0f / (float) length, 1e-7f);
    // Index 5 is sample 48000, which wraps to 0 and so has the value 0; index 6 plays sample 1
    // with weight 7/5760.
    EXPECT_EQ (out[5], 0.0f);
    EXPECT_NEAR (out[6], 7.0f * ramp * 1.0f / (float) length, 1e-9f);
}

TEST_F (ReferencePlayback, PausesWhileAnotherSourceIsHeard)
{
    processor.monitorSource.store (2);
    runSilence (processor, 10240);
    processor.monitorSource.store (0);
    runSilence (processor, 10240); // moves while it fades out, then rests
    const int paused = position();
    // The last of the 5760 fade steps gives the reference weight 0, so it is no longer played and
    // moves only 5759 samples, to 15999.
    EXPECT_EQ (paused, 10240 + 5759);
    runSilence (processor, 10240);
    EXPECT_EQ (position(), paused);

    processor.monitorSource.store (2);
    std::vector<float> out;
    run (processor, 512, 512, [] (int, int) { return 0.0f; }, [&] (int, float l, float) { out.push_back (l); });
    // Playback resumes where it rested, and the fade starts over from its first step.
    EXPECT_NEAR (out[0], (1.0f / 5760.0f) * (float) paused / (float) length, 1e-7f);
}

TEST_F (ReferencePlayback, NoReferenceLoadedGivesSilence)
{
    processor.removeReference();
    processor.monitorSource.store (2); // as if the editor still offered it
    float loudest = 0.0f;
    // The input stays at 0.5 so that a fall back to the master would be heard. Index 5759 ends the
    // fade, so later samples must be exactly 0.
    run (processor, 48000, 512, [] (int, int) { return 0.5f; },
         [&] (int i, float l, float) { if (i > 5760) loudest = juce::jmax (loudest, std::abs (l)); });
    EXPECT_EQ (loudest, 0.0f);
}

TEST_F (ReferencePlayback, BusyLockSkipsTheReferenceAndKeepsTheSeek)
{
    processor.monitorSource.store (2);
    runSilence (processor, 512);
    const int before = position();
    processor.referenceSeek.store (0.25f);
    {
        // The lock is held by the very thread that runs the audio. A JUCE SpinLock is not
        // re-entrant, so the block has to give up at once; waiting for the lock would hang here.
        const juce::SpinLock::ScopedLockType hold (processor.playbackLock);
        runSilence (processor, 512);
    }
    EXPECT_EQ (position(), before);
    EXPECT_FLOAT_EQ (processor.referenceSeek.load(), 0.25f);
    runSilence (processor, 512);
    // The kept seek is carried out by the next block that gets the lock: 12000 + 512.
    EXPECT_EQ (position(), length / 4 + 512);
}

TEST_F (QuietChain, EveryModuleOffDelaysTheInputByExactlyTheLatency)
{
    prepare (48000.0);
    juce::Random random (8);
    std::vector<float> in (48000);
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;

    std::vector<float> out;
    run (processor, (int) in.size(), 512, [&] (int i, int ch) { return ch == 0 ? in[(size_t) i] : -in[(size_t) i]; },
         [&] (int i, float l, float r) {
             out.push_back (l);
             // A failed ASSERT leaves only this lambda, not the test. The sample is stored before
             // it, so out stays complete for the comparison below.
             ASSERT_EQ (r, -l) << i;
         });
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i < (size_t) latency ? 0.0f : in[i - (size_t) latency]) << i;
}

namespace
{
// A stereo 1 kHz sine measures close to its peak level in LUFS.
void playSine (XeloMasterProcessor& processor, float peakDb, double seconds)
{
    // Each call starts at phase 0. A cycle is 48 samples, so runs of whole milliseconds join
    // without a jump.
    const float amplitude = std::pow (10.0f, peakDb / 20.0f);
    run (processor, (int) (seconds * 48000.0), 480,
         [=] (int i, int) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0); },
         [] (int, float, float) {});
}
}

TEST_F (QuietChain, LevelMatchBringsMasterAndReferenceToTheOriginal)
{
    setParameter (processor, "input_gain", 3.0f);
    prepare (48000.0);
    processor.levelMatch.store (true);

    // An original too quiet to judge keeps the last gains.
    processor.masterMatchDb = 2.5f;
    // The tone lasts 3.5 s so that the loudness has moved on from whatever was played before.
    playSine (processor, -75.0f, 3.5);
    EXPECT_EQ (processor.masterMatchDb, 2.5f);
    EXPECT_EQ (processor.levelMatchGainDb.load(), 2.5f);

    // Original -10 LUFS before the input gain, master -7: down by 3 dB.
    playSine (processor, -10.0f, 3.5);
    EXPECT_NEAR (processor.masterMatchDb, -3.0f, 0.15f);
    EXPECT_NEAR (processor.levelMatchGainDb.load(), -3.0f, 0.15f);

    // A master 40 dB below the original is lifted by no more than 6 dB.
    setParameter (processor, "input_gain", -24.0f);
    setParameter (processor, "output_gain", -16.0f);
    playSine (processor, -10.0f, 3.5);
    // -24 and -16 dB put the master at -50, which would ask for +40 dB without the limit.
    EXPECT_FLOAT_EQ (processor.masterMatchDb, 6.0f);

    // The reference is matched to the original by its own loudness, heard only as source 2.
    processor.referenceLoudness.store (-4.0f);
    processor.monitorSource.store (2);
    // A short run is enough, as the original has been measured already: -10 - (-4) = -6 dB.
    playSine (processor, -10.0f, 0.1);
    EXPECT_NEAR (processor.referenceMatchDb, -6.0f, 0.15f);
    EXPECT_NEAR (processor.levelMatchGainDb.load(), -6.0f, 0.15f);
    processor.referenceLoudness.store (-75.0f);
    playSine (processor, -10.0f, 0.1);
    // A reference too quiet to judge leaves the earlier gain standing, just as a quiet original
    // does.
    EXPECT_NEAR (processor.referenceMatchDb, -6.0f, 0.15f);

    processor.monitorSource.store (1);
    playSine (processor, -10.0f, 0.1);
    // The original is what the others are matched to, so it gets no gain itself.
    EXPECT_EQ (processor.levelMatchGainDb.load(), 0.0f);

    // Switched off: no gain, but the measured gains are kept for later.
    processor.monitorSource.store (0);
    processor.levelMatch.store (false);
    playSine (processor, -10.0f, 0.1);
    EXPECT_EQ (processor.levelMatchGainDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.masterMatchDb, 6.0f);
}

TEST_F (QuietChain, StreamingPreviewRampsOver300Milliseconds)
{
    // A tone at half the sample rate shows the gain in every sample's magnitude.
    prepare (48000.0);
    const float amplitude = 0.05f;
    const auto tone = [=] (int i, int) { return (i & 1) ? -amplitude : amplitude; };
    run (processor, 48000, 480, tone, [] (int, float, float) {});
    // Measured afresh on the steady tone alone, so the preview gain holds still.
    processor.outputMeter.requestReset();
    run (processor, 48000, 480, tone, [] (int, float, float) {});

    processor.streamingService.store (1);
    const float measured = processor.outputMeter.integrated.load();
    const float expectedDb = XeloMasterProcessor::streamingPreviewGainDb (1, measured, measured,
                                                                          processor.outputMeter.truePeak.load());
    // With a gain of 0 dB there would be no ramp and the checks below would prove nothing.
    ASSERT_NE (expectedDb, 0.0f);

    // 300 ms at 48000 Hz is 14400 samples.
    const int ramp = 14400;
    std::vector<float> gains;
    run (processor, ramp + 960, 480, tone, [&] (int, float l, float) { gains.push_back (std::abs (l) / amplitude); });
    EXPECT_NEAR (processor.streamingGainDb.load(), expectedDb, 0.01f);
    // The target is the gain the processor ended on, not expectedDb, so a small drift of the meter
    // does not count as a ramp error.
    const float target = std::pow (10.0f, processor.streamingGainDb.load() / 20.0f);
    for (const int k : { 0, ramp / 2, ramp - 2 })
        EXPECT_NEAR (gains[(size_t) k], 1.0f + (target - 1.0f) * (float) (k + 1) / (float) ramp, 2e-3f) << k;
    EXPECT_NEAR (gains[(size_t) ramp + 100], target, 1e-4f);
}

TEST_F (QuietChain, LimiterThresholdDrivesTheOutputStage)
{
    // Far below the ceiling the limiter passes the signal, so the output shows the drive alone.
    prepare (44100.0);
    setParameter (processor, "max_on", 1.0f);
    setParameter (processor, "max_ceiling", 0.0f);
    const float level = 0.01f;
    run (processor, latency + 4096, 512, [=] (int, int) { return level; }, [] (int, float, float) {});

    // A threshold of -6 dB turns into a drive of +6 dB, about 1.995. The level of 0.01 then rises
    // to only 0.02, far below the ceiling.
    setParameter (processor, "max_threshold", -6.0f);
    const int ramp = 2205;
    std::vector<float> out;
    run (processor, latency + ramp + 200, 512, [=] (int, int) { return level; },
         [&] (int, float l, float) { out.push_back (l / level); });
    // The drive sits in front of the output stage, so its ramp shows after that stage's delay.
    const auto start = (int) (std::find_if (out.begin(), out.end(), [] (float g) { return g > 1.00001f; }) - out.begin());
    // The first step lifts the gain to about 1.00045, enough for the search to find it. If nothing
    // rises, start equals the size of out, and this check stops the test before it indexes past
    // the end.
    ASSERT_LE (start, latency);
    const float target = std::pow (10.0f, 0.3f);
    for (const int k : { 0, ramp / 3, ramp - 2 })
        EXPECT_NEAR (out[(size_t) (start + k)], 1.0f + (target - 1.0f) * (float) (k + 1) / (float) ramp, 1e-4f) << k;
    EXPECT_NEAR (out[(size_t) (start + ramp - 1)], target, 1e-5f);
    EXPECT_NEAR (out.back(), target, 1e-5f);

    // Switched off, the limiter leaves the drive at 1 whatever the threshold.
    setParameter (processor, "max_on", 0.0f);
    out.clear();
    run (processor, latency + ramp + 200, 512, [=] (int, int) { return level; },
         [&] (int, float l, float) { out.push_back (l / level); });
    // The threshold is still at -6 here. Only the last sample is read, after the drive has ramped
    // back and the delay has emptied.
    EXPECT_NEAR (out.back(), 1.0f, 1e-5f);
}
