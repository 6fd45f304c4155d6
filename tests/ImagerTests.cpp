/*
 * Runs the stereo imager by itself and compares the result with what an all-pass crossover and
 * mid/side arithmetic predict. The fixture switches the other modules off and prepares at 48 kHz;
 * its process() hands the parameters to the DSP state and then works on the buffers in place.
 * Tones are judged by the level of their tail, after filters and gliding edges have settled, while
 * noise is compared sample by sample. Only the switched-off test goes through the complete
 * processor, and so has to allow for its latency.
 */
#include "ProcessorTestSupport.h"

#include "params/ParameterIds.h"
#include "processor/dsp/Crossover3.h"

#include <cmath>
#include <vector>

using xelo::XeloMasterProcessor;
using xelo::test::noise;
using xelo::test::setParameter;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// A processor whose chain holds only the imager.
struct ImagerFixture
{
    XeloMasterProcessor processor;

    // The imager's own switch is set after everything has been switched off, so it has the last
    // word.
    explicit ImagerFixture (bool on = true)
    {
        xelo::test::switchAllModulesOff (processor);
        setParameter (processor, xelo::id::imgOn, on ? 1.0f : 0.0f);
        processor.prepareToPlay (rate, 512);
    }

    // Widths are percentages that become a side factor of 1 + width / 100: -100 gives 0, 0 gives 1
    // and 100 gives 2. This only sets parameters; process() or updateDspParameters() has to follow
    // before they are heard.
    void widths (float low, float mid, float high)
    {
        setParameter (processor, "img1_width", low);
        setParameter (processor, "img2_width", mid);
        setParameter (processor, "img3_width", high);
    }

    // Runs the imager module alone on two channels in place, in sub-blocks.
    void process (std::vector<float>& left, std::vector<float>& right)
    {
        // runModule is called directly, so the parameters have to be handed to the DSP state here
        // first. Without this the module would run on older settings.
        processor.updateDspParameters();
        for (size_t start = 0; start < left.size(); start += 512)
        {
            // Stays within the 512 samples promised to prepareToPlay. For 5000 samples that makes
            // nine full sub-blocks and one of 392. Both channels must have the same length, as
            // only the left one is measured.
            const int n = (int) std::min<size_t> (512, left.size() - start);
            processor.runModule (xelo::module::imager, left.data() + start, right.data() + start, n);
        }
    }
};

std::vector<float> sine (double frequency, float amplitude, int length)
{
    std::vector<float> v ((size_t) length);
    // The phase comes from the index in double precision, so no rounding error builds up over a
    // long tone.
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
    return v;
}

// Level in dB of the last `window` samples relative to a sine of the given amplitude.
double levelDb (const std::vector<float>& v, float amplitude, int window = 19200)
{
    // The vector must hold at least `window` samples, or the start index wraps around. The default
    // is 0.4 s, a whole number of cycles for each tone measured here (10 at 25 Hz, 12 at 30 Hz),
    // so a steady sine reads its true level.
    double energy = 0.0;
    for (size_t i = v.size() - (size_t) window; i < v.size(); ++i)
        energy += (double) v[i] * v[i];
    // The floor keeps log10 away from zero: silence against an amplitude of 0.25 reads about -328
    // dB.
    return 10.0 * std::log10 (std::max (energy, 1e-30) / (amplitude * amplitude / 2.0 * window));
}
}

TEST (Imager, SwitchedOffThroughTheProcessorItPassesTheSignal)
{
    ImagerFixture imager (false);
    // These settings would clearly change the sound, so an exact match below shows that the switch
    // bypasses them.
    imager.widths (100.0f, -100.0f, 50.0f);
    setParameter (imager.processor, xelo::id::imgMonoOn, 1.0f);
    const int latency = imager.processor.getLatencySamples();
    const auto left = noise (3000, 1), right = noise (3000, 2);
    xelo::test::run (
        imager.processor, 3000, 256, [&] (int i, int ch) { return (ch == 0 ? left : right)[(size_t) i]; },
        [&] (int i, float l, float r) {
            // The output is the input delayed by the reported latency; the samples before that
            // have no counterpart to compare.
            if (i >= latency)
            {
                ASSERT_EQ (l, left[(size_t) (i - latency)]) << i;
                ASSERT_EQ (r, right[(size_t) (i - latency)]) << i;
            }
        });
}

TEST (Imager, UnityWidthsOnlyChangeThePhase)
{
    // Each channel passes the crossover's all-pass: one channel alone keeps its level at every
    // frequency and never leaks into the other.
    for (double frequency : { 50.0, 200.0, 1000.0, 5000.0, 12000.0 })
    {
        SCOPED_TRACE (frequency);
        ImagerFixture imager;
        imager.widths (0.0f, 0.0f, 0.0f);
        auto left = sine (frequency, 0.5f, 48000);
        std::vector<float> right (left.size(), 0.0f);
        imager.process (left, right);
        EXPECT_NEAR (levelDb (left, 0.5f), 0.0, 0.01);
        // A maximum and a minimum of exactly zero mean that the whole channel is silent.
        EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);
        EXPECT_EQ (*std::min_element (right.begin(), right.end()), 0.0f);
    }
}

TEST (Imager, FullyNarrowedItIsTheAllPassedMid)
{
    ImagerFixture imager;
    imager.widths (-100.0f, -100.0f, -100.0f);
    auto left = noise (5000, 3), right = noise (5000, 4);

    // What the mid should be: both channels through a crossover at the same edges.
    xelo::Crossover3 reference;
    // Must run at the fixture's rate and with its current edges, since the comparison below is
    // exact.
    reference.prepare (rate);
    reference.setFrequencies (imager.processor.parameters.getRawParameterValue (xelo::id::imgX1)->load(),
                              imager.processor.parameters.getRawParameterValue (xelo::id::imgX2)->load());
    std::vector<float> expected (left.size());
    // The reference is worked out before process() overwrites the inputs. Each channel keeps its
    // own filter state under its index, so samples must go in one by one and in order.
    for (size_t i = 0; i < left.size(); ++i)
    {
        float lowL, midL, highL, lowR, midR, highR;
        reference.split (0, left[i], lowL, midL, highL);
        reference.split (1, right[i], lowR, midR, highR);
        // Float addition depends on its order, so the mid is formed band by band, low to high;
        // another grouping could differ in the last bit and fail the exact comparison.
        expected[i] = (lowL + lowR) * 0.5f + (midL + midR) * 0.5f + (highL + highR) * 0.5f;
    }

    imager.process (left, right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], right[i]) << i;
        ASSERT_EQ (left[i], expected[i]) << i;
    }
}

TEST (Imager, BandWidthsScaleTheSideOfTheirBand)
{
    // Side-only tones: +100 % doubles the side of the band it is set on, the other bands stay.
    struct Case
    {
        float low, mid, high;
        float lowerEdge, upperEdge; // far enough from the tone that its band holds it alone
        double frequency;
        double sideDb;
    };
    // Doubling the side is 20 * log10 (2) = 6.0206 dB, and -50 % halves it. The rows with 0 dB set
    // a width on a band that the tone is not in: 25 Hz lies below the 100 Hz edge, so the high
    // band's width must not touch it.
    const Case cases[] {
        { 0.0f, 0.0f, 100.0f, 100.0f, 2000.0f, 16000.0, 6.0206 },
        { 0.0f, 0.0f, 100.0f, 100.0f, 2000.0f, 25.0, 0.0 },
        { 100.0f, 0.0f, 0.0f, 200.0f, 2000.0f, 25.0, 6.0206 },
        { 0.0f, -50.0f, 0.0f, 40.0f, 16000.0f, 1000.0, -6.0206 },
        { -100.0f, 0.0f, 0.0f, 40.0f, 16000.0f, 1000.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.low) + ", " + juce::String (c.mid) + ", " + juce::String (c.high) + " at "
                      + juce::String (c.frequency) + " Hz");
        ImagerFixture imager;
        imager.widths (c.low, c.mid, c.high);
        setParameter (imager.processor, xelo::id::imgX1, c.lowerEdge);
        setParameter (imager.processor, xelo::id::imgX2, c.upperEdge);
        auto left = sine (c.frequency, 0.25f, 48000);
        // With right = -left the mid is zero and the side equals the left channel, so the side's
        // reference amplitude is the tone's own 0.25.
        auto right = left;
        for (auto& x : right)
            x = -x;
        imager.process (left, right);
        std::vector<float> side (left.size()), mid (left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            side[i] = 0.5f * (left[i] - right[i]);
            mid[i] = 0.5f * (left[i] + right[i]);
        }
        EXPECT_NEAR (levelDb (side, 0.25f), c.sideDb, 0.02);
        // Scaling the side must not create any mid, whatever the widths.
        EXPECT_LT (levelDb (mid, 0.25f), -100.0);
    }
}

TEST (Imager, MonoBassHighPassesTheSide)
{
    struct Case
    {
        double frequency;
        double lowestDb, highestDb;
    };
    // A fourth-order high-pass at 120 Hz: two octaves below it about 48 dB down.
    for (const Case& c : { Case { 30.0, -50.0, -46.0 }, Case { 1000.0, -0.01, 0.01 }, Case { 5000.0, -0.01, 0.01 } })
    {
        SCOPED_TRACE (c.frequency);
        ImagerFixture imager;
        imager.widths (0.0f, 0.0f, 0.0f);
        setParameter (imager.processor, xelo::id::imgMonoOn, 1.0f);
        setParameter (imager.processor, xelo::id::imgMonoFreq, 120.0f);
        // Two seconds, so the low-frequency filter has 1.6 s to settle before the measured window
        // begins.
        auto left = sine (c.frequency, 0.25f, 96000);
        auto right = left;
        for (auto& x : right)
            x = -x;
        imager.process (left, right);
        std::vector<float> side (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            side[i] = 0.5f * (left[i] - right[i]);
        const double db = levelDb (side, 0.25f);
        EXPECT_GE (db, c.lowestDb);
        EXPECT_LE (db, c.highestDb);
    }

    // The mid is not touched by it: a mono bass tone keeps its level.
    ImagerFixture imager;
    setParameter (imager.processor, xelo::id::imgMonoOn, 1.0f);
    auto left = sine (30.0, 0.25f, 96000), right = left;
    imager.process (left, right);
    EXPECT_NEAR (levelDb (left, 0.25f), 0.0, 0.01);
    // Equal channels have no side at all, so the outputs must match bit for bit.
    EXPECT_EQ (left, right);
}

TEST (Imager, UpdateConvertsWidthsAndKeepsTheEdgesApart)
{
    ImagerFixture imager;
    imager.widths (-100.0f, 0.0f, 100.0f);
    // The edges asked for are closer together than the imager allows: 1100 is only 1.1 times 1000,
    // so the upper one ends up at 1250.
    setParameter (imager.processor, xelo::id::imgX1, 1000.0f);
    setParameter (imager.processor, xelo::id::imgX2, 1100.0f);
    setParameter (imager.processor, xelo::id::imgMonoFreq, 80.0f);
    imager.processor.updateDspParameters();
    EXPECT_FLOAT_EQ (imager.processor.imagerWidths[0], 0.0f);
    EXPECT_FLOAT_EQ (imager.processor.imagerWidths[1], 1.0f);
    EXPECT_FLOAT_EQ (imager.processor.imagerWidths[2], 2.0f);

    // The edges glide there.
    auto left = sine (440.0, 0.25f, 24000), right = left;
    imager.process (left, right);
    EXPECT_FLOAT_EQ (imager.processor.imagerCrossover.lowerEdge, 1000.0f);
    EXPECT_FLOAT_EQ (imager.processor.imagerCrossover.upperEdge, 1.25f * imager.processor.imagerCrossover.lowerEdge);
    // Compared with the value the parameter reports, not with the 80 that was asked for, because a
    // parameter may round to its own steps.
    EXPECT_FLOAT_EQ (imager.processor.monoBassFreq, imager.processor.parameters.getRawParameterValue (xelo::id::imgMonoFreq)->load());

    // A new rate designs the mono bass again.
    imager.processor.prepareToPlay (96000.0, 256);
    xelo::BiquadCoeffs expected;
    // The coefficients depend on the sample rate, so a design left over from 48 kHz would fail the
    // comparison.
    expected.makeButterworth (true, 96000.0, imager.processor.monoBassFreq);
    EXPECT_DOUBLE_EQ (imager.processor.monoBassFilter[1].coeffs.a1, expected.a1);
    EXPECT_DOUBLE_EQ (imager.processor.imagerSampleRate, 96000.0);
}
