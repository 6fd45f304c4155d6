/*
 * Checks the processor's contract with its host and its editor: the bus layout, latency, defaults,
 * ring sizes, gain ramps and teardown. The instance tests set parameters or fields first, call
 * prepareToPlay where sizes or ramps matter, then read public members back directly. Order counts,
 * because preparing is what sizes the dry ring, measures the latency and puts the smoothers at the
 * current parameter values. Async updates and timer ticks are run by calling their callbacks by
 * hand, so no message loop has to turn.
 */
#include "ProcessorTestSupport.h"

using xelo::XeloMasterProcessor;

TEST (Processor, DescribesItselfToTheShell)
{
    XeloMasterProcessor processor;
    EXPECT_EQ (processor.getName(), "Torlyn Mastering");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // Adding or removing a parameter means changing this count too.
    EXPECT_EQ (processor.getParameters().size(), 177);
}

TEST (Processor, AcceptsOnlyStereoInAndOut)
{
    XeloMasterProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only the first row may pass. The others each break one side, with too few channels, too
    // many, or a disabled bus.
    const Case cases[] = { { Set::stereo(), Set::stereo(), true },
                           { Set::mono(), Set::stereo(), false },
                           { Set::stereo(), Set::mono(), false },
                           { Set::disabled(), Set::stereo(), false },
                           { Set::stereo(), Set::disabled(), false },
                           { Set::create5point1(), Set::stereo(), false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, StartsWithTheDocumentedState)
{
    XeloMasterProcessor processor;
    EXPECT_DOUBLE_EQ (processor.currentSampleRate.load(), 44100.0);
    EXPECT_EQ (processor.subBlockSize, 512);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.moduleOrder.load(), 0x43ab291870u);
    EXPECT_EQ (processor.monitorSource.load(), 0);
    EXPECT_EQ (processor.streamingService.load(), 0);
    EXPECT_FLOAT_EQ (processor.referenceSeek.load(), -1.0f);
    EXPECT_FLOAT_EQ (processor.referenceLoudness.load(), -100.0f);
    EXPECT_FLOAT_EQ (processor.referenceLufs, -9.0f);
    EXPECT_FALSE (processor.hasReferenceCurve);
    EXPECT_EQ (processor.assistantState, 0);
    EXPECT_EQ (processor.assistantMessage, "Play the loudest section of your track, then press Listen.");
    EXPECT_EQ (processor.analysisLeft.size(), (size_t) xelo::ScopeBuffer::size);
    EXPECT_EQ (processor.analysisRight.size(), (size_t) xelo::ScopeBuffer::size);
    EXPECT_EQ (processor.assistantAnalyzer.frames, 0);
    EXPECT_EQ (processor.assistantAnalyzer.bandEnergy[0], 0.0);
    // The ring has no storage until prepareToPlay sizes it, so a block that arrives earlier has no
    // delay line to use.
    EXPECT_TRUE (processor.dryRing.left.empty());
    EXPECT_FALSE (processor.isTimerRunning());
}

TEST (Processor, SubBlockSizeIsAtLeast32)
{
    // Sizes below 32, zero and negative ones included, rise to 32. Anything larger is taken as it
    // is: 33 stays 33 rather than rounding up to a power of two, and 4096 is not capped.
    const std::pair<int, int> cases[] = { { -5, 32 }, { 0, 32 }, { 16, 32 }, { 32, 32 }, { 33, 33 }, { 4096, 4096 } };
    for (const auto& [block, expected] : cases)
    {
        XeloMasterProcessor processor;
        processor.prepareToPlay (44100.0, block);
        EXPECT_EQ (processor.subBlockSize, expected) << block;
    }
}

// The expected sizes are powers of two, and they do not grow in step with the rate: 44.1, 48 and
// 96 kHz share 65536 samples, which is about 1.49 s at 44.1 kHz but only 0.68 s at 96 kHz.
TEST (Processor, DryRingHoldsTheLongestDelayAtEveryRate)
{
    const std::pair<double, int> cases[] = {
        { 22050.0, 32768 }, { 44100.0, 65536 }, { 48000.0, 65536 }, { 96000.0, 65536 }, { 192000.0, 131072 }
    };
    for (const auto& [rate, expected] : cases)
    {
        XeloMasterProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.dryRing.size, expected) << rate;
        EXPECT_EQ ((int) processor.dryRing.left.size(), expected);
        EXPECT_EQ ((int) processor.dryRing.right.size(), expected);
        // The dry signal is read back one latency behind the write position, so the ring must be
        // longer than that delay or the sample would already be overwritten. At 44.1 kHz the delay
        // is 2447 samples against a ring of 65536.
        EXPECT_GT (processor.dryRing.size - 1, processor.getLatencySamples());
    }
}

// The look-ahead is 6 ms rounded to whole samples: 0.006 * 44100 = 264.6 gives 265, and with the 5
// added 270. At 48 kHz it is 288 + 5 = 293. The totals come to 2447, 2470 and 4806; the last jumps
// because the FFT doubles to 4096 at 96 kHz.
TEST (Processor, ReportsTheLatencyOfTheChainAtEveryRate)
{
    // Maximizer look-ahead + 5 and its true-peak stage's 115, the oversamplers (exciter 4, clipper 6,
    // tape 4), the resonance FFT size.
    const std::pair<double, int> cases[] = { { 44100.0, 270 + 115 + 14 + 2048 },
                                             { 48000.0, 293 + 115 + 14 + 2048 },
                                             { 96000.0, 581 + 115 + 14 + 4096 } };
    for (const auto& [rate, expected] : cases)
    {
        XeloMasterProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), expected) << rate;
        // Switches and channel choices never move it.
        xelo::test::setParameter (processor, "res_on", 1.0f);
        xelo::test::setParameter (processor, "res_chan", 2.0f);
        xelo::test::switchAllModulesOff (processor);
        // Called directly because this is where the latency is reported again after a change. A
        // module that dropped its delay when switched off would show up here.
        processor.handleAsyncUpdate();
        EXPECT_EQ (processor.getLatencySamples(), expected) << rate;
    }
}

TEST (Processor, PreparingAgainKeepsTheUsersChoices)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const int latency = processor.getLatencySamples();

    processor.moveModule (xelo::module::matchEq, -1);
    processor.monitorSource.store (1);
    processor.streamingService.store (3);
    // Read after the move, so the comparison below is with the user's order and not the default
    // one.
    const auto order = processor.moduleOrder.load();

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), latency);
    EXPECT_EQ (processor.moduleOrder.load(), order);
    EXPECT_EQ (processor.monitorSource.load(), 1);
    EXPECT_EQ (processor.streamingService.load(), 3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (Processor, StartsTheGainRampsAtTheCurrentValues)
{
    XeloMasterProcessor processor;
    xelo::test::setParameter (processor, "input_gain", 6.0f);
    xelo::test::setParameter (processor, "output_gain", -100.0f); // below the range: clamps to -24
    xelo::test::setParameter (processor, "max_threshold", -6.0f);
    processor.monitorSource.store (1);
    processor.prepareToPlay (44100.0, 512);

    EXPECT_FALSE (processor.inputGainSmoother.isSmoothing());
    // 6 dB is 10^(6/20) = 10^0.3, a gain of about 1.995. Starting there, with no ramp in progress,
    // keeps playback from opening with an audible glide.
    EXPECT_NEAR (processor.inputGainSmoother.getCurrentValue(), std::pow (10.0f, 0.3f), 1e-5f);
    EXPECT_NEAR (processor.outputGainSmoother.getCurrentValue(), std::pow (10.0f, -24.0f / 20.0f), 1e-6f);
    // The Maximizer's threshold turns into drive with its sign reversed: -6 dB gives +6 dB of
    // gain, again about 1.995.
    EXPECT_NEAR (processor.driveSmoother.getCurrentValue(), std::pow (10.0f, 0.3f), 1e-5f);
    // Monitoring restarts from the master and fades to the chosen source in the first block.
    EXPECT_FLOAT_EQ (processor.masterSmoother.getCurrentValue(), 1.0f);
    // Still 0 although source 1 was chosen before preparing.
    EXPECT_FLOAT_EQ (processor.originalSmoother.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (processor.previewSmoother.getCurrentValue(), 1.0f);

    // With the Maximizer off the drive must be unity even though the threshold is still at -6 dB.
    // The second prepare is needed because that is what puts the smoother straight at its new
    // value.
    xelo::test::setParameter (processor, "max_on", 0.0f);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_FLOAT_EQ (processor.driveSmoother.getCurrentValue(), 1.0f);
}

TEST (Processor, PassesAudioThroughUntilPrepared)
{
    // Before the first prepare, or after one without a usable rate, nothing is sized yet.
    for (const bool tryBadRate : { false, true })
    {
        XeloMasterProcessor processor;
        if (tryBadRate)
            processor.prepareToPlay (0.0, 512);

        // Four channels and 700 samples go beyond both the stereo layout and the default sub-block
        // of 512, so the unprepared path has to cope with a buffer of any shape.
        juce::AudioBuffer<float> buffer (4, 700);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 700; ++i)
                buffer.setSample (ch, i, 0.001f * (float) (i % 100) - 0.05f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int i = 0; i < 700; ++i)
        {
            // Exact equality is intended: the samples must come back untouched, not merely close.
            ASSERT_EQ (buffer.getSample (0, i), 0.001f * (float) (i % 100) - 0.05f);
            // These channels were filled with the same ramp as the first, so zeros here prove that
            // they were cleared and not just skipped.
            ASSERT_EQ (buffer.getSample (2, i), 0.0f);
            ASSERT_EQ (buffer.getSample (3, i), 0.0f);
        }
    }
}

TEST (Processor, RunsAfterAPrepareWithoutABlockSize)
{
    XeloMasterProcessor processor;
    // A block size of 0 falls back to sub-blocks of 32, yet the blocks that follow are 1000 long.
    // The processor therefore has to cut them up itself and must not count on the host keeping to
    // the prepared size.
    processor.prepareToPlay (44100.0, 0);
    juce::Random random (3);
    bool finite = true;
    xelo::test::run (
        processor, 4096, 1000, [&] (int, int) { return random.nextFloat() - 0.5f; },
        [&] (int, float l, float r) { finite = finite && std::isfinite (l) && std::isfinite (r); });
    EXPECT_TRUE (finite);
}

TEST (Processor, StreamingServicesAreTheSixRows)
{
    const auto& services = XeloMasterProcessor::streamingServices();
    // An assertion rather than an expectation, since the loop below indexes six rows and would
    // read past the end of a shorter table.
    ASSERT_EQ (services.size(), 6u);
    const char* names[] = { "Spotify", "Apple Music", "YouTube", "Tidal", "Amazon Music", "Deezer" };
    const float targets[] = { -14.0f, -16.0f, -14.0f, -14.0f, -14.0f, -15.0f };
    const bool turnsUp[] = { true, true, false, false, false, false };
    for (size_t k = 0; k < 6; ++k)
    {
        EXPECT_STREQ (services[k].name, names[k]);
        EXPECT_EQ (services[k].targetLufs, targets[k]);
        EXPECT_EQ (services[k].turnsUp, turnsUp[k]);
    }
}

TEST (Processor, SmoothingChangeOnlyTriggersTheAsyncUpdate)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // Preparing must leave nothing pending, or the check after the smoothing change would prove
    // nothing.
    EXPECT_FALSE (processor.isUpdatePending());
    xelo::test::setParameter (processor, "match_smooth", 20.0f);
    EXPECT_TRUE (processor.isUpdatePending());
    xelo::test::setParameter (processor, "match_amount", 20.0f);
    // Runs the pending callback at once and clears the flag, so the next change starts from a
    // clean state. Without it the last check would still see the update that match_smooth asked
    // for.
    processor.handleUpdateNowIfNeeded();
    EXPECT_FALSE (processor.isUpdatePending());
    xelo::test::setParameter (processor, "match_amount", 40.0f);
    EXPECT_FALSE (processor.isUpdatePending());
}

TEST (Processor, AsyncUpdateReportsAChangedLatencyOnlyWhenPrepared)
{
    XeloMasterProcessor processor;
    // An arbitrary marker: if the callback wrote any latency before a prepare, 77 would be gone.
    processor.setLatencySamples (77);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.getLatencySamples(), 77); // nothing prepared, nothing measured

    processor.prepareToPlay (48000.0, 512);
    const int latency = processor.getLatencySamples();
    // Deliberately one sample off, so the callback has to put the measured value back for the test
    // to pass.
    processor.setLatencySamples (latency + 1);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.getLatencySamples(), latency);
}

// A member torn down before something that still uses it shows as a use after free in the
// sanitizer build, which runs this test; the normal build only catches a crash.
TEST (Processor, GoesAwayCleanlyWithAnUpdatePendingAndTheTimerRunning)
{
    // Held by pointer so that destruction happens at a chosen moment, with the update and the
    // timer still outstanding.
    auto processor = std::make_unique<XeloMasterProcessor>();
    processor->prepareToPlay (44100.0, 512);
    processor->triggerAsyncUpdate();
    // State 2 is a Listen run in progress, not the resting state 0 in which a tick stops the
    // timer.
    processor->assistantState = 2;
    processor->startTimer (50);
    processor.reset();
}

TEST (Processor, TimerStopsWhileTheAssistantRests)
{
    XeloMasterProcessor processor;
    processor.startTimer (50);
    // The state is still 0 from construction, so this one tick must stop the timer itself. Calling
    // it by hand avoids waiting out the 50 ms.
    processor.timerCallback();
    EXPECT_FALSE (processor.isTimerRunning());
}

