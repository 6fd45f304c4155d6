/*
 * Drives three stereo oversamplers with the same seeded noise: the framework's polyphase IIR one
 * as reference, ours through separate up and down calls, and a second of ours through
 * processInChunks. Each block goes up, through a tanh shaper and down again, and the samples are
 * compared both at the high rate and at the end. Filter state carries over from round to round, so
 * one early difference would show in later blocks too.
 */
#include "processor/dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

// The oversampler must compute exactly what the framework's does, sample for sample, through
// uneven block sizes and a reset, so that swapping one for the other changes nothing audible;
// and so must a block run in chunks, each chunk going up beside the one before coming down.
TEST (HalfBandOversampler, MatchesTheFrameworkBitForBit)
{
    // The framework takes the count of doublings, so 1 runs at twice the rate and 2 at four times.
    for (const int stages : { 1, 2 })
    {
        constexpr int maxBlock = 200;
        // The last two flags ask for the steeper filters and for a latency padded to whole
        // samples.
        juce::dsp::Oversampling<float> reference (2, (size_t) stages,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        reference.initProcessing (maxBlock);
        xelo::HalfBandOversampler ours (stages);
        ours.initProcessing (maxBlock);
        xelo::HalfBandOversampler chunked (stages);
        chunked.initProcessing (maxBlock);
        EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples()) << stages;

        juce::Random random (3);
        juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock), c3 (2, maxBlock);
        for (int round = 0; round < 60; ++round)
        {
            // By now 40 blocks have filled the filters, so a reset that left any history behind
            // would show in the 20 rounds that follow.
            if (round == 40)
            {
                reference.reset();
                ours.reset();
                chunked.reset();
            }
            // Gives 1 to 200 samples: no empty block, and none above the prepared maximum.
            const int n = 1 + random.nextInt (maxBlock);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    a.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            // Processing overwrites its input, so the copies must be taken first.
            for (int c = 0; c < 2; ++c)
            {
                b.copyFrom (c, 0, a, c, 0, n);
                c3.copyFrom (c, 0, a, c, 0, n);
            }

            juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), 2, (size_t) n);
            juce::dsp::AudioBlock<float> blockB (b.getArrayOfWritePointers(), 2, (size_t) n);
            auto upA = reference.processSamplesUp (blockA);
            auto upB = ours.processSamplesUp (blockB);
            ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                {
                    ASSERT_EQ (upA.getSample ((int) c, (int) i), upB.getSample ((int) c, (int) i)) << stages << " up " << round;
                    // Something nonlinear in between, as the modules do.
                    const float shaped = std::tanh (2.0f * upA.getSample ((int) c, (int) i));
                    upA.setSample ((int) c, (int) i, shaped);
                    upB.setSample ((int) c, (int) i, shaped);
                }
            reference.processSamplesDown (blockA);
            ours.processSamplesDown (blockB);
            // Must shape exactly as the loop above; tanh keeps no state, so chunk borders cannot
            // alter it.
            chunked.processInChunks (c3.getWritePointer (0), c3.getWritePointer (1), n, [] (juce::dsp::AudioBlock<float>& up) {
                for (size_t c = 0; c < 2; ++c)
                    for (size_t i = 0; i < up.getNumSamples(); ++i)
                        up.setSample ((int) c, (int) i, std::tanh (2.0f * up.getSample ((int) c, (int) i)));
            });
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << stages << " down " << round << " " << i;
                    ASSERT_EQ (a.getSample (c, i), c3.getSample (c, i)) << stages << " chunked " << round << " " << i;
                }
        }
    }
}
