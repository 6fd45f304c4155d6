#include "ProcessorTestSupport.h"
#include "params/ParameterIds.h"

#include <ebur128.h>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
constexpr float ceilingDb = -1.0f;

// A sine sweep over the top of the band, from 0.3 to 0.45 of the rate: where an interpolator
// needs the most taps and a meter's short one ripples most. The right channel sweeps down while
// the left sweeps up.
Stereo nearNyquistSweep (int total, float peak)
{
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    const double low = 0.30, high = 0.45;
    double phaseUp = 0.0, phaseDown = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const double f = (double) i / total;
        phaseUp += 2.0 * juce::MathConstants<double>::pi * (low + (high - low) * f);
        phaseDown += 2.0 * juce::MathConstants<double>::pi * (high - (high - low) * f);
        out.left[(size_t) i] = peak * (float) std::sin (phaseUp);
        out.right[(size_t) i] = peak * (float) std::sin (phaseDown);
    }
    return out;
}

// Squares at full scale, not band-limited: every edge rings up to half the rate, and their true
// peak lies 2 to 4 dB over their samples.
Stereo fullScaleSquares (int total, double rate)
{
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    for (int i = 0; i < total; ++i)
    {
        out.left[(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate) >= 0.0 ? 1.0f : -1.0f;
        out.right[(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * 4000.0 * i / rate) >= 0.0 ? 1.0f : -1.0f;
    }
    return out;
}

struct Material
{
    const char* name;
    Stereo (*make) (int total, double rate);
};

const Material materials[] = {
    { "PinkNoise", [] (int total, double) { return pinkNoise (total, 0.95f); } },
    { "KickAndBass", [] (int total, double rate) { return kickAndBass (total, rate, 0.95f); } },
    { "NearNyquistSweep", [] (int total, double) { return nearNyquistSweep (total, 0.95f); } },
    { "FullScaleSquares", fullScaleSquares },
};

struct LimitedOutput
{
    std::vector<float> left, right;
    float samplePeak = 0.0f;
    float reportedReduction = 0.0f;
};

// Loud material pushed 12 dB into the Maximizer at a -1 dBTP ceiling with true peak on; the rest
// of the chain at its defaults. The output runs on through silence until the last input sample
// is out, so that both meters see the whole signal and its end.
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
    const int total = input.size() + latency + 512;
    run (processor, total, 512,
         [&] (int i, int ch)
         {
             if (i >= input.size())
                 return 0.0f;
             return ch == 0 ? input.left[(size_t) i] : input.right[(size_t) i];
         },
         [&] (int, float l, float r)
         {
             out.left.push_back (l);
             out.right.push_back (r);
             out.samplePeak = std::max ({ out.samplePeak, std::abs (l), std::abs (r) });
         });
    out.reportedReduction = processor.maximizer.gainReductionDb.peek();
    return out;
}

// The true peak as libebur128 measures it (BS.1770-4: 4x below 96 kHz, 2x from there).
float ebur128TruePeakDb (const LimitedOutput& out, double rate)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (out.left.size() * 2);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        interleaved[2 * i] = out.left[i];
        interleaved[2 * i + 1] = out.right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), out.left.size());
    double left = 0.0, right = 0.0;
    ebur128_true_peak (state, 0, &left);
    ebur128_true_peak (state, 1, &right);
    ebur128_destroy (&state);
    return juce::Decibels::gainToDecibels ((float) std::max (left, right), -200.0f);
}

float longTruePeakDb (const LimitedOutput& out)
{
    return juce::Decibels::gainToDecibels (std::max (truePeak16x (out.left), truePeak16x (out.right)), -200.0f);
}

struct Case
{
    double rate;
    int material;
};

struct Ceiling : ::testing::TestWithParam<Case>
{
};
}

TEST_P (Ceiling, TruePeakHoldsItInEveryMode)
{
    // Two seconds of each: the limiter settles within the first few hundred milliseconds, and
    // longer runs (measured up to 20 s) find no higher peak than these do by more than 0.01 dB.
    const auto [rate, materialIndex] = GetParam();
    const auto& material = materials[materialIndex];
    const float ceiling = std::pow (10.0f, ceilingDb / 20.0f);
    const auto input = material.make ((int) (2.0 * rate), rate);
    for (int mode = 0; mode < 6; ++mode)
    {
        SCOPED_TRACE (std::string (material.name) + ", " + xelo::maximizerModeNames[mode].toStdString());
        const auto out = limit (input, rate, mode);
        EXPECT_LE (out.samplePeak, ceiling);
        EXPECT_GT (out.reportedReduction, 2.0f); // it really was limiting
        EXPECT_LE (ebur128TruePeakDb (out, rate), ceilingDb + 0.02f);
        EXPECT_LE (longTruePeakDb (out), ceilingDb + 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndMaterials, Ceiling,
                          ::testing::Values (Case { 44100.0, 0 }, Case { 44100.0, 1 }, Case { 44100.0, 2 }, Case { 44100.0, 3 },
                                             Case { 48000.0, 0 }, Case { 48000.0, 1 }, Case { 48000.0, 2 }, Case { 48000.0, 3 },
                                             Case { 96000.0, 0 }, Case { 96000.0, 1 }, Case { 96000.0, 2 }, Case { 96000.0, 3 }),
                          [] (const auto& info)
                          { return materials[info.param.material].name + std::to_string ((int) info.param.rate); });
