#include "ProcessorTestSupport.h"
#include "params/ParameterIds.h"

#include <juce_dsp/juce_dsp.h>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
constexpr float ceilingDb = -1.0f;

struct Material
{
    const char* name;
    Stereo (*make) (int total, double rate);
};

const Material materials[] = {
    { "pink noise", [] (int total, double) { return pinkNoise (total, 0.95f); } },
    { "kick and bass", [] (int total, double rate) { return kickAndBass (total, rate, 0.95f); } },
};

struct LimitedOutput
{
    std::vector<float> left, right;
    float samplePeak = 0.0f;
    float reportedReduction = 0.0f;
};

// Loud material pushed 12 dB into the Maximizer at a -1 dBTP ceiling with true peak on; the rest
// of the chain at its defaults.
LimitedOutput limit (const Stereo& input, double rate, int mode)
{
    XeloMasterProcessor processor;
    setParameter (processor, "max_on", 1.0f);
    setParameter (processor, "max_truepeak", 1.0f);
    setParameter (processor, "max_ceiling", ceilingDb);
    setParameter (processor, "max_threshold", -12.0f);
    setParameter (processor, "max_mode", (float) mode);
    processor.prepareToPlay (rate, 512);

    LimitedOutput out;
    const int latency = processor.getLatencySamples();
    run (processor, input.size(), 512,
         [&] (int i, int ch) { return ch == 0 ? input.left[(size_t) i] : input.right[(size_t) i]; },
         [&] (int i, float l, float r)
         {
             // The first samples out are the silence the chain's delay holds.
             if (i < latency)
                 return;
             out.left.push_back (l);
             out.right.push_back (r);
             out.samplePeak = std::max ({ out.samplePeak, std::abs (l), std::abs (r) });
         });
    out.reportedReduction = processor.maximizer.gainReductionDb.peek();
    return out;
}

// Rolls the material off from 0.4 of the rate (four second-order low-pass stages), then brings
// it back to its peak: what a four-phase interpolator of twelve taps reads truly.
Stereo rolledOff (Stereo material, double rate)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 0.4 * rate, 0.7071);
    float peak = 0.0f, newPeak = 1.0e-9f;
    for (auto* channel : { &material.left, &material.right })
    {
        for (const float v : *channel)
            peak = std::max (peak, std::abs (v));
        for (int stage = 0; stage < 4; ++stage)
        {
            juce::dsp::IIR::Filter<float> filter (coefficients);
            for (auto& v : *channel)
                v = filter.processSample (v);
        }
        for (const float v : *channel)
            newPeak = std::max (newPeak, std::abs (v));
    }
    for (auto* channel : { &material.left, &material.right })
        for (auto& v : *channel)
            v *= peak / newPeak;
    return material;
}

float truePeakDb (const LimitedOutput& out)
{
    return juce::Decibels::gainToDecibels (std::max (truePeak4x (out.left), truePeak4x (out.right)));
}

struct Ceiling : ::testing::TestWithParam<double>
{
};
}

TEST_P (Ceiling, NoSampleLeavesAboveItInAnyMode)
{
    const double rate = GetParam();
    const float ceiling = std::pow (10.0f, ceilingDb / 20.0f);
    for (const auto& material : materials)
    {
        const auto input = material.make ((int) (4.0 * rate), rate);
        for (int mode = 0; mode < 6; ++mode)
        {
            SCOPED_TRACE (std::string (material.name) + ", " + xelo::maximizerModeNames[mode].toStdString());
            const auto out = limit (input, rate, mode);
            EXPECT_LE (out.samplePeak, ceiling);
            EXPECT_GT (out.reportedReduction, 2.0f); // it really was limiting
        }
    }
}

TEST_P (Ceiling, TruePeakMeetsItInTheModesWithoutSaturation)
{
    // Read independently of the limiter's own detector, between the samples, at four times
    // the rate. The saturating modes (Punch, Loud, Aggressive) add harmonics at the base rate
    // that fold up to half the rate, where the detector is blind, so they are left out.
    const double rate = GetParam();
    for (const auto& material : materials)
    {
        const auto input = rolledOff (material.make ((int) (4.0 * rate), rate), rate);
        for (const int mode : { 0, 3, 4 })
        {
            SCOPED_TRACE (std::string (material.name) + ", " + xelo::maximizerModeNames[mode].toStdString());
            EXPECT_NEAR (truePeakDb (limit (input, rate, mode)), ceilingDb, 0.2f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, Ceiling, ::testing::Values (44100.0, 48000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });
