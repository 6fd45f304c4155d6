#include "ProcessorTestSupport.h"

#include "params/ParameterIds.h"
#include "processor/dsp/BiquadCoeffs.h"

#include <cmath>
#include <vector>

using xelo::XeloMasterProcessor;
using xelo::test::setParameter;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// A processor whose chain holds only the equaliser, with every band off.
struct EqFixture
{
    XeloMasterProcessor processor;

    EqFixture()
    {
        xelo::test::switchAllModulesOff (processor);
        setParameter (processor, xelo::id::eqOn, 1.0f);
        for (int b = 0; b < 8; ++b)
            setParameter (processor, xelo::id::eq (b, "on"), 0.0f);
        processor.prepareToPlay (rate, 512);
    }

    void band (int b, int type, float freq, float q, float gain, int chan = 0)
    {
        setParameter (processor, xelo::id::eq (b, "on"), 1.0f);
        setParameter (processor, xelo::id::eq (b, "type"), (float) type);
        setParameter (processor, xelo::id::eq (b, "freq"), freq);
        setParameter (processor, xelo::id::eq (b, "q"), q);
        setParameter (processor, xelo::id::eq (b, "gain"), gain);
        setParameter (processor, xelo::id::eq (b, "chan"), (float) chan);
    }

    // Runs a sine (left, and right times `rightSign`) and returns the level in dB of the
    // output's mid and side relative to the input's amplitude, over whole periods once settled.
    struct Levels
    {
        double midDb, sideDb;
    };

    Levels measure (double frequency, float rightSign = 1.0f, float amplitude = 0.25f, int settle = 48000)
    {
        constexpr int window = 19200; // whole periods of every test frequency at 48 kHz
        double midEnergy = 0.0, sideEnergy = 0.0;
        xelo::test::run (
            processor, settle + window, 512,
            [&] (int i, int ch) {
                const float x = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
                return ch == 0 ? x : rightSign * x;
            },
            [&] (int i, float l, float r) {
                if (i < settle)
                    return;
                const double m = 0.5 * (l + r), s = 0.5 * (l - r);
                midEnergy += m * m;
                sideEnergy += s * s;
            });
        const double reference = amplitude * amplitude / 2.0 * window;
        auto db = [&] (double e) { return 10.0 * std::log10 (std::max (e, 1e-30) / reference); };
        return { db (midEnergy), db (sideEnergy) };
    }
};
}

TEST (Equalizer, MagnitudesOfTheSixKindsThroughTheProcessor)
{
    struct Case
    {
        int type;
        float freq, q, gain;
        double at;
        double lowestDb, highestDb; // what the band should do, independent of the design code
    };
    const Case cases[] {
        { 0, 1000.0f, 1.0f, 6.0f, 1000.0, 5.98, 6.02 },      // Bell at its centre
        { 0, 1000.0f, 1.0f, -9.0f, 8000.0, -0.5, 0.0 },      // Bell three octaves away
        { 0, 1000.0f, 1.0f, 0.0f, 1000.0, -1e-4, 1e-4 },     // a flat Bell changes nothing
        { 1, 200.0f, 0.71f, 6.0f, 25.0, 5.7, 6.0 },          // Low Shelf below its corner
        { 1, 200.0f, 0.71f, 6.0f, 4000.0, -0.05, 0.05 },
        { 2, 4000.0f, 0.71f, -6.0f, 16000.0, -6.0, -5.5 },   // High Shelf above its corner
        { 2, 4000.0f, 0.71f, -6.0f, 200.0, -0.05, 0.05 },
        { 3, 100.0f, 0.71f, 0.0f, 25.0, -50.0, -46.0 },      // Low Cut: two second-order stages, two octaves down
        { 3, 100.0f, 0.71f, 0.0f, 2000.0, -0.05, 0.05 },
        { 4, 2000.0f, 0.71f, 0.0f, 8000.0, -53.0, -46.0 },   // High Cut, two octaves up
        { 4, 2000.0f, 0.71f, 0.0f, 100.0, -0.05, 0.05 },
        { 5, 1000.0f, 2.0f, 0.0f, 1000.0, -400.0, -40.0 },   // Notch: deep at its centre
        { 5, 1000.0f, 2.0f, 0.0f, 8000.0, -0.2, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (xelo::eqTypeNames[c.type] + " at " + juce::String (c.at) + " Hz");
        EqFixture eq;
        eq.band (2, c.type, c.freq, c.q, c.gain);
        const auto levels = eq.measure (c.at);
        EXPECT_GE (levels.midDb, c.lowestDb);
        EXPECT_LE (levels.midDb, c.highestDb);
        EXPECT_LT (levels.sideDb, -120.0); // a Stereo band keeps a mono signal mono

        // And what is heard is what the display draws: one section, or two for the cuts.
        xelo::BiquadCoeffs coeffs;
        coeffs.make ((xelo::EqType) c.type, rate, eq.processor.eqSettings[2].freq, eq.processor.eqSettings[2].q,
                     eq.processor.eqSettings[2].gain);
        const double stages = c.type == 3 || c.type == 4 ? 2.0 : 1.0;
        if (c.highestDb > -40.0)
        {
            EXPECT_NEAR (levels.midDb, stages * coeffs.magnitudeDb (c.at, rate), 0.01);
        }
    }
}

TEST (Equalizer, MidAndSideBands)
{
    // A +12 dB Bell at 1 kHz on each channel choice, fed a mono (L = R) and an
    // anti-phase (L = -R) signal.
    struct Case
    {
        int chan;
        float rightSign;
        double expectedDb;
    };
    const Case cases[] { { 0, 1.0f, 12.0 }, { 0, -1.0f, 12.0 }, { 1, 1.0f, 12.0 },
                         { 1, -1.0f, 0.0 }, { 2, 1.0f, 0.0 },   { 2, -1.0f, 12.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (xelo::eqChannelNames[c.chan] + (c.rightSign > 0 ? ", L = R" : ", L = -R"));
        EqFixture eq;
        eq.band (3, 0, 1000.0f, 1.0f, 12.0f, c.chan);
        const auto levels = eq.measure (1000.0, c.rightSign, 0.05f, 9600);
        const double heard = c.rightSign > 0 ? levels.midDb : levels.sideDb;
        const double other = c.rightSign > 0 ? levels.sideDb : levels.midDb;
        EXPECT_NEAR (heard, c.expectedDb, 0.02);
        EXPECT_LT (other, -120.0);
    }

    // Bands that leave a signal alone leave it bit for bit: Side on mono, Mid on anti-phase.
    for (int chan : { 1, 2 })
    {
        EqFixture eq;
        eq.band (3, 0, 1000.0f, 1.0f, 12.0f, chan);
        const int latency = eq.processor.getLatencySamples();
        const float sign = chan == 1 ? -1.0f : 1.0f;
        std::vector<float> in, out;
        xelo::test::run (
            eq.processor, 4000, 333,
            [&] (int i, int ch) {
                const float x = 0.3f * (float) std::sin (0.05 * i) + 0.01f * (float) (i % 7);
                return ch == 0 ? x : sign * x;
            },
            [&] (int i, float l, float r) {
                if (i >= latency)
                {
                    const float x = 0.3f * (float) std::sin (0.05 * (i - latency)) + 0.01f * (float) ((i - latency) % 7);
                    ASSERT_EQ (l, x) << i;
                    ASSERT_EQ (r, sign * x) << i;
                }
            });
    }
}

TEST (Equalizer, DynamicChangeFollowsTheDetectorLevel)
{
    // Threshold -30 and range -4: none at or below the threshold, the full range 12 dB above.
    xelo::EqBandSettings settings;
    settings.on = settings.dyn = true;
    struct Case
    {
        float levelDb, expected;
    };
    for (const Case& c : { Case { -18.0f, -4.0f }, Case { -24.0f, -2.0f }, Case { -30.0f, 0.0f }, Case { -60.0f, 0.0f },
                           Case { -6.0f, -4.0f }, Case { -27.0f, -1.0f } })
        EXPECT_NEAR (xelo::EqBandState::dynamicChangeDb (std::pow (10.0f, c.levelDb / 20.0f), settings), c.expected, 1e-4f)
            << c.levelDb;
    EXPECT_EQ (xelo::EqBandState::dynamicChangeDb (0.0f, settings), 0.0f);

    settings.range = 6.0f; // a positive range boosts
    EXPECT_NEAR (xelo::EqBandState::dynamicChangeDb (std::pow (10.0f, -24.0f / 20.0f), settings), 3.0f, 1e-4f);
}

TEST (Equalizer, DynamicBandThroughTheProcessor)
{
    // A flat dynamic Bell under a loud tone in its band cuts by its whole range; the page
    // sees the signed change, and the heard level matches it.
    EqFixture eq;
    eq.band (4, 0, 1000.0f, 1.0f, 0.0f);
    setParameter (eq.processor, xelo::id::eq (4, "dyn"), 1.0f);
    setParameter (eq.processor, xelo::id::eq (4, "thresh"), -30.0f);
    setParameter (eq.processor, xelo::id::eq (4, "range"), -4.0f);

    const auto levels = eq.measure (1000.0, 1.0f, 0.5f);
    const auto& band = eq.processor.eqBands[4];
    EXPECT_FLOAT_EQ (band.dynamicGain, -4.0f);
    EXPECT_FLOAT_EQ (band.appliedGain, -4.0f);
    EXPECT_NEAR (levels.midDb, -4.0, 0.05);
    EXPECT_FLOAT_EQ (eq.processor.eqMovement[4].take(), -4.0f);

    // Only the threshold moves: the band is redesigned from the dynamic gain in use.
    setParameter (eq.processor, xelo::id::eq (4, "thresh"), -31.0f);
    eq.processor.updateDspParameters();
    EXPECT_FLOAT_EQ (band.appliedGain, -4.0f);
    EXPECT_FLOAT_EQ (eq.processor.eqSettings[4].thresh, -31.0f);

    // A quiet tone: the envelope falls under the threshold and the band returns to flat.
    const auto quiet = eq.measure (1000.0, 1.0f, 0.001f, 96000);
    EXPECT_EQ (band.dynamicGain, 0.0f);
    EXPECT_LE (std::abs (band.appliedGain), 0.03f); // the last step may stay within the 0.03 dB dead band
    EXPECT_NEAR (quiet.midDb, band.appliedGain, 0.002);

    // Switching dyn off clears the dynamic state and the meter.
    eq.measure (1000.0, 1.0f, 0.5f, 9600);
    ASSERT_LT (band.dynamicGain, -3.0f);
    setParameter (eq.processor, xelo::id::eq (4, "dyn"), 0.0f);
    eq.processor.updateDspParameters();
    EXPECT_EQ (band.envelope, 0.0f);
    EXPECT_EQ (band.dynamicGain, 0.0f);
    EXPECT_EQ (band.appliedGain, 0.0f);
    EXPECT_EQ (eq.processor.eqMovement[4].peek(), 0.0f);
}

TEST (Equalizer, SmallDynamicMovesKeepTheCoefficientsButReachTheMeter)
{
    // Every 16 samples the envelope is read; a change of 0.03 dB or less designs nothing.
    EqFixture eq;
    eq.band (5, 0, 1000.0f, 1.0f, 2.0f);
    setParameter (eq.processor, xelo::id::eq (5, "dyn"), 1.0f);
    eq.processor.updateDspParameters();
    auto& band = eq.processor.eqBands[5];
    const auto designed = band.sections[0].coeffs;
    // An envelope just over the threshold (-30 dB, range -4) asks for a few hundredths of a dB.
    band.envelope = std::pow (10.0f, (-30.0f + 0.06f) / 20.0f);
    std::vector<float> left (16, 0.0f), right (16, 0.0f);
    eq.processor.runModule (xelo::module::equalizer, left.data(), right.data(), 16);
    EXPECT_LT (band.dynamicGain, 0.0f);
    EXPECT_GE (band.dynamicGain, -0.03f);
    EXPECT_EQ (band.appliedGain, 0.0f);
    EXPECT_EQ (band.sections[0].coeffs.b0, designed.b0);
    EXPECT_EQ (eq.processor.eqMovement[5].peek(), band.dynamicGain);
}

TEST (Equalizer, DynOnACutBandHasNoEffect)
{
    EqFixture eq;
    eq.band (0, 3, 100.0f, 0.71f, 0.0f);
    setParameter (eq.processor, xelo::id::eq (0, "dyn"), 1.0f);
    const auto levels = eq.measure (1000.0, 1.0f, 0.5f, 9600);
    EXPECT_NEAR (levels.midDb, 0.0, 0.01);
    EXPECT_FALSE (eq.processor.eqSettings[0].isDynamic());
    EXPECT_EQ (eq.processor.eqBands[0].envelope, 0.0f);
    EXPECT_EQ (eq.processor.eqMovement[0].peek(), 0.0f);
}

TEST (Equalizer, SwitchedOffItPassesTheSignalAndFreezes)
{
    EqFixture eq;
    eq.band (1, 0, 1000.0f, 1.0f, 9.0f);
    setParameter (eq.processor, xelo::id::eq (1, "dyn"), 1.0f);
    eq.measure (1000.0, 1.0f, 0.5f, 4800);
    const float envelope = eq.processor.eqBands[1].envelope;
    const float meter = eq.processor.eqMovement[1].peek();
    ASSERT_GT (envelope, 0.0f);

    setParameter (eq.processor, xelo::id::eqOn, 0.0f);
    std::vector<float> left (300), right (300);
    for (int i = 0; i < 300; ++i)
    {
        left[(size_t) i] = 0.2f * (float) std::sin (0.1 * i);
        right[(size_t) i] = -0.1f * (float) std::cos (0.03 * i);
    }
    auto l = left, r = right;
    eq.processor.runModule (xelo::module::equalizer, l.data(), r.data(), 300);
    EXPECT_EQ (l, left);
    EXPECT_EQ (r, right);
    EXPECT_EQ (eq.processor.eqBands[1].envelope, envelope);
    EXPECT_EQ (eq.processor.eqMovement[1].peek(), meter);
}

TEST (Equalizer, PrepareRedesignsEveryBandForTheNewRate)
{
    EqFixture eq;
    eq.band (2, 0, 1000.0f, 1.0f, 6.0f);
    eq.processor.prepareToPlay (96000.0, 512);
    xelo::BiquadCoeffs expected;
    const auto& s = eq.processor.eqSettings[2];
    expected.make (xelo::EqType::bell, 96000.0, s.freq, s.q, s.gain);
    EXPECT_DOUBLE_EQ (eq.processor.eqBands[2].sections[3].coeffs.b0, expected.b0);
    EXPECT_DOUBLE_EQ (eq.processor.eqBands[2].sections[0].coeffs.a1, expected.a1);
    EXPECT_FLOAT_EQ (eq.processor.eqAttack, (float) std::exp (-1.0 / (0.003 * 96000.0)));
    EXPECT_FLOAT_EQ (eq.processor.eqRelease, (float) std::exp (-1.0 / (0.12 * 96000.0)));
}
