#include "ProcessorTestSupport.h"

#include <juce_dsp/juce_dsp.h>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
// The chain's delay worked out from its parts: the limiter's look-ahead and five, its true-peak
// stage's 115 samples, the three oversamplers as the framework reports them once initialised, and
// the resonance FFT length.
int expectedLatency (double rate, int subBlock)
{
    const int lookAhead = std::max (8, (int) std::lround (0.006 * rate));
    auto oversamplerLatency = [subBlock] (int stages)
    {
        juce::dsp::Oversampling<float> oversampler (2, (size_t) stages,
                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                                    true);
        oversampler.initProcessing ((size_t) subBlock);
        return (int) std::lround (oversampler.getLatencyInSamples());
    };
    const int fftSize = rate <= 50000.0 ? 2048 : rate <= 100000.0 ? 4096 : 8192;
    return lookAhead + 5 + 115 + oversamplerLatency (1) + oversamplerLatency (2) + oversamplerLatency (1) + fftSize;
}

// Device block sizes; 0 stands for a size that changes on every call, up to the prepared one.
constexpr int blockSizes[] = { 1, 7, 32, 64, 511, 512, 1024, 4096, 0 };
constexpr int changingMaximum = 1024;

struct EveryRate : ::testing::TestWithParam<double>
{
};
}

TEST_P (EveryRate, EveryBlockSizeGivesFiniteLimitedOutputAndAnAlignedOriginal)
{
    const double rate = GetParam();
    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const int prepared = blockSize == 0 ? changingMaximum : blockSize;

        XeloMasterProcessor processor;
        switchEveryModuleOn (processor);
        processor.monitorSource.store (1);
        processor.prepareToPlay (rate, prepared);

        const int latency = processor.getLatencySamples();
        EXPECT_EQ (latency, expectedLatency (rate, std::max (32, prepared)));

        // The master fades out over the monitoring ramp while the original fades in, so the
        // output holds the processed signal first and then only the delayed input.
        const int ramp = (int) std::floor (0.12 * rate);
        const int total = std::max (ramp, latency) + (int) (0.05 * rate);
        const auto input = pinkNoise (total, 0.7f);
        const float ceiling = std::pow (10.0f, -1.0f / 20.0f);

        juce::AudioBuffer<float> buffer (2, prepared);
        juce::MidiBuffer midi;
        juce::Random sizes (7);
        int finiteFailures = 0, alignmentFailures = 0, firstMisaligned = -1;
        float masterPeak = 0.0f;
        for (int start = 0; start < total;)
        {
            const int n = std::min (total - start, blockSize == 0 ? 1 + sizes.nextInt (changingMaximum) : blockSize);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, input.left[(size_t) (start + i)]);
                buffer.setSample (1, i, input.right[(size_t) (start + i)]);
            }
            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                const int t = start + i;
                const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
                if (! std::isfinite (l) || ! std::isfinite (r))
                    ++finiteFailures;
                if (t >= ramp)
                {
                    const float wantL = t >= latency ? input.left[(size_t) (t - latency)] : 0.0f;
                    const float wantR = t >= latency ? input.right[(size_t) (t - latency)] : 0.0f;
                    if (l != wantL || r != wantR)
                    {
                        if (alignmentFailures++ == 0)
                            firstMisaligned = t;
                    }
                }
            }
            // The output peak holds are taken before monitoring: the processed master itself.
            masterPeak = std::max ({ masterPeak, processor.peakHolds[2].take(),
                                     processor.peakHolds[3].take() });
            start += n;
        }

        EXPECT_EQ (finiteFailures, 0);
        EXPECT_EQ (alignmentFailures, 0) << "first misaligned sample " << firstMisaligned;
        EXPECT_TRUE (std::isfinite (masterPeak));
        EXPECT_LE (masterPeak, ceiling);
        EXPECT_GT (masterPeak, 0.1f); // the master did sound
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EveryRate,
                          ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });
