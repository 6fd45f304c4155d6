/*
 * Tests three oversampled saturation modules, a clipper, an exciter and a tape, first against
 * rules they share and then each for its own behaviour. A case type supplies the settings and
 * fixed latency of a module, and a runner template converts to mid and side around it, so the same
 * typed tests run for all three. States are numbered 0 to 5: 0 to 2 are off, 3 to 5 on, and the
 * remainder by three is the channel mode. Later tests read meters, filter states and responses
 * directly, and the processor tests repeat the latency and pulse checks within the chain.
 */
#include "ProcessorTestSupport.h"

#include "processor/dsp/BiquadCoeffs.h"
#include "processor/modules/Clipper.h"
#include "processor/modules/Exciter.h"
#include "processor/dsp/MidSide.h"
#include "processor/modules/Tape.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
using Signal = std::vector<float>;

// Settings that make each module audibly work, by channel mode.
struct ClipperCase
{
    using Module = xelo::Clipper;
    // The delay in samples, which must be the same at all tested rates, on or off. The tests
    // compare it with getLatencySamples() and with the real shift of the signal.
    static constexpr int latency = 6;
    static void set (Module& m, int chan) { m.setParameters (3.0f, -1.0f, 30.0f, chan); }
};

// Gives the three bands different amounts and different curve numbers, so more than one shape is
// at work in the shared tests.
struct ExciterCase
{
    using Module = xelo::Exciter;
    static constexpr int latency = 4;
    static void set (Module& m, int chan)
    {
        const float amounts[3] { 60.0f, 40.0f, 80.0f };
        const int modes[3] { 0, 1, 3 };
        m.setParameters (200.0f, 5000.0f, 100.0f, amounts, modes, chan);
    }
};

struct TapeCase
{
    using Module = xelo::Tape;
    static constexpr int latency = 4;
    static void set (Module& m, int chan) { m.setParameters (80.0f, 1, 60.0f, 50.0f, 100.0f, chan); }
};

// Drives a module the way the chain runner does: left and right in, mid and side handed over
// in Mid or Side, left and right out.
template <typename Case>
struct Runner
{
    std::unique_ptr<typename Case::Module> module = std::make_unique<typename Case::Module>();
    int chan = 0;
    bool on = false;

    // Only prepares the module. Its parameters are still unset, so setState has to come before the
    // first process.
    explicit Runner (double rate = 48000.0, int maxBlock = 512) { module->prepare (rate, maxBlock); }

    // The settings, the signal form and the conversion in process() all follow from the same
    // channel number. If they disagreed, the module would treat left and right as mid and side, or
    // the reverse.
    void setState (bool newOn, int newChan)
    {
        on = newOn;
        chan = newChan;
        Case::set (*module, chan);
        module->setSignalForm (chan != 0);
    }

    // Works in place. The conversion happens even when the module is off, so in Mid or Side an
    // idle module still returns the signal with slight rounding, while in stereo it can be
    // bit-exact.
    void process (float* l, float* r, int n)
    {
        if (chan != 0)
            xelo::encodeMidSide (l, r, n);
        module->process (l, r, n, on);
        if (chan != 0)
            xelo::decodeMidSide (l, r, n);
    }

    // Runs a whole stereo signal in blocks of `block`.
    void run (Signal& l, Signal& r, int block = 512)
    {
        // Both channels must have the same length. The block may be longer than the size the
        // module was prepared for, which some tests use on purpose.
        for (int start = 0; start < (int) l.size(); start += block)
            process (l.data() + start, r.data() + start, std::min (block, (int) l.size() - start));
    }
};

// One channel only, so a stereo signal takes two calls with different seeds.
Signal noise (size_t n, int seed, float level = 0.5f)
{
    juce::Random random (seed);
    Signal s (n);
    for (auto& x : s)
        x = (random.nextFloat() * 2.0f - 1.0f) * level;
    return s;
}

Signal sine (size_t n, double frequency, double rate, float peak)
{
    Signal s (n);
    for (size_t i = 0; i < n; ++i)
        s[i] = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
    return s;
}

// A smooth pulse whose peak lies at `at`.
void addPulse (Signal& s, size_t at, float height)
{
    // A raised cosine over 33 samples, zero at both ends and highest at index 16, which falls on
    // at. There the sum grows by height * 0.5 * 2 = height. The signal needs 16 samples on either
    // side of at, or the index leaves the vector.
    constexpr int width = 33;
    for (int i = 0; i < width; ++i)
        s[at - width / 2 + (size_t) i] += height * 0.5f * (1.0f - (float) std::cos (2.0 * juce::MathConstants<double>::pi * i / (width - 1)));
}

// Needs at least one sample from the given start, since it divides by their number.
float rms (const Signal& s, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += (double) s[i] * s[i];
    return (float) std::sqrt (sum / (double) (s.size() - from));
}

// The largest jump between neighbouring samples, used as a measure of clicks. A smooth sine has a
// known limit: at peak 0.8 and 220 Hz and 48 kHz it moves at most 0.023 per sample.
float maxStep (const Signal& s, size_t from)
{
    float largest = 0.0f;
    for (size_t i = from + 1; i < s.size(); ++i)
        largest = std::max (largest, std::abs (s[i] - s[i - 1]));
    return largest;
}
} // namespace

template <typename Case>
struct SaturationModule : ::testing::Test
{
};

using Cases = ::testing::Types<ClipperCase, ExciterCase, TapeCase>;
// Each TYPED_TEST below is run once per case type, which it sees as TypeParam.
TYPED_TEST_SUITE (SaturationModule, Cases);

TYPED_TEST (SaturationModule, OffIsAPureDelayOfItsLatencyAtEveryRateAndBlockSize)
{
    // The rows cover blocks equal to, longer than and shorter than the prepared size. In the
    // second, a call of 500 with a limit of 64 takes seven full pieces and one of 52. In the last,
    // 4096 is 128 pieces of 32.
    struct Setting
    {
        double rate;
        int maxBlock, block;
    };
    // Blocks longer than the prepared size go through in pieces.
    const Setting settings[] = { { 44100.0, 512, 512 }, { 48000.0, 64, 500 }, { 96000.0, 512, 77 }, { 192000.0, 32, 4096 } };
    for (const auto& setting : settings)
        for (int chan = 0; chan < 3; ++chan)
        {
            Runner<TypeParam> runner (setting.rate, setting.maxBlock);
            EXPECT_EQ (runner.module->getLatencySamples(), TypeParam::latency);
            runner.setState (false, chan);

            const auto inL = noise (20000, 1), inR = noise (20000, 2);
            auto l = inL, r = inR;
            runner.run (l, r, setting.block);

            const size_t d = (size_t) TypeParam::latency;
            const float tolerance = chan == 0 ? 0.0f : 3.0e-7f; // mid and side round
            for (size_t i = 0; i < l.size(); ++i)
            {
                // The first d outputs must be zero, as the delay line starts empty. In stereo the
                // tolerance is 0, which makes this a test for equality.
                ASSERT_NEAR (l[i], i < d ? 0.0f : inL[i - d], tolerance) << i << " chan " << chan;
                ASSERT_NEAR (r[i], i < d ? 0.0f : inR[i - d], tolerance) << i << " chan " << chan;
            }
        }
}

TYPED_TEST (SaturationModule, SwitchesAndChannelModesNeverMoveAPulse)
{
    // Every ordered pair of the six states (on or off, three channel modes): after each change
    // a pulse must come out exactly as from a module that was always in the new state.
    constexpr size_t settle = 2048, tail = 16384, segment = settle + tail;
    // Starts from a fresh module, so its output holds no trace of a change. The 2048 samples
    // before the pulse let the switch-on fade finish, and the long tail leaves room for slow
    // filters to ring out.
    auto reference = [] (bool on, int chan) {
        Runner<TypeParam> runner;
        runner.setState (on, chan);
        Signal l (segment, 0.0f), r (segment, 0.0f);
        addPulse (l, settle, 0.4f);
        addPulse (r, settle, -0.1f);
        runner.run (l, r);
        return std::make_pair (l, r);
    };

    std::vector<std::pair<Signal, Signal>> expected;
    for (int state = 0; state < 6; ++state)
        expected.push_back (reference (state >= 3, state % 3));

    // One module goes through all 30 pairs without being prepared again, so anything left over
    // from an earlier state would show up in a later segment.
    Runner<TypeParam> runner;
    for (int from = 0; from < 6; ++from)
        for (int to = 0; to < 6; ++to)
        {
            if (from == to)
                continue;
            for (const int state : { from, to })
            {
                runner.setState (state >= 3, state % 3);
                Signal l (segment, 0.0f), r (segment, 0.0f);
                addPulse (l, settle, 0.4f);
                addPulse (r, settle, -0.1f);
                runner.run (l, r);
                EXPECT_EQ (runner.module->getLatencySamples(), TypeParam::latency);

                const auto& [el, er] = expected[(size_t) state];
                float worst = 0.0f;
                // The first 1024 samples after a change are left out, since the fade happens
                // there. The pulse starts at 2032, so it is compared in full.
                for (size_t i = settle / 2; i < segment; ++i)
                    worst = std::max ({ worst, std::abs (l[i] - el[i]), std::abs (r[i] - er[i]) });
                EXPECT_LT (worst, 1.0e-5f) << "from " << from << " to " << to << " in " << state;
            }
        }
}

TYPED_TEST (SaturationModule, EverySwitchAndModeChangeFades)
{
    // A change anywhere inside a block never jumps further than the signal itself moves.
    const auto in = sine (48000, 220.0, 48000.0, 0.8f);
    const auto other = sine (48000, 330.0, 48000.0, 0.3f);

    // The steepest step that any of the six states makes by itself, over both channels. The first
    // 2048 samples are skipped so that the start of each run doesn't raise the limit.
    float steadyStep = 0.0f;
    for (int state = 0; state < 6; ++state)
    {
        Runner<TypeParam> runner;
        runner.setState (state >= 3, state % 3);
        auto l = in, r = other;
        runner.run (l, r);
        steadyStep = std::max ({ steadyStep, maxStep (l, 2048), maxStep (r, 2048) });
    }

    Runner<TypeParam> runner;
    runner.setState (true, 0);
    auto l = in, r = other;
    // Covers switching on and off, changing the mode while on (4 to 5), changing it while off (1
    // to 2), and doing both at once (0 to 4, 5 to 1). The first entry equals the state set above,
    // so it makes no change.
    const int states[] = { 3, 0, 4, 5, 3, 1, 2, 4, 0, 5, 1 };
    constexpr int stretch = 4000;
    for (size_t k = 0; k < std::size (states); ++k)
    {
        const int state = states[k];
        runner.setState (state >= 3, state % 3);
        // Odd block lengths so that changes land mid-way through the fades.
        for (int start = (int) k * stretch; start < (int) (k + 1) * stretch; start += 333)
            runner.process (l.data() + start, r.data() + start, std::min (333, (int) (k + 1) * stretch - start));
    }
    // Eleven stretches of 4000 use 44000 of the 48000 samples. The rest was never processed, and
    // the join to it would count as a jump.
    const size_t end = std::size (states) * stretch;
    l.resize (end);
    r.resize (end);
    // Steps may be a quarter larger than in steady states, as a fade between two versions of the
    // signal adds a little slope of its own. A hard switch would go well beyond that.
    EXPECT_LT (maxStep (l, 0), steadyStep * 1.25f);
    EXPECT_LT (maxStep (r, 0), steadyStep * 1.25f);
}

TYPED_TEST (SaturationModule, SwitchedBackOnItStartsFromClearedStates)
{
    // Loud noise fills every filter, the module rests, then comes back on over silence:
    // nothing of the old noise may reach the fade-in.
    Runner<TypeParam> runner;
    runner.setState (true, 0);
    auto l = noise (8192, 3, 0.9f), r = noise (8192, 4, 0.9f);
    runner.run (l, r);

    runner.setState (false, 0);
    // Different noise while resting, so the delay keeps being fed although the saturation is off.
    l = noise (8192, 5, 0.9f);
    r = noise (8192, 6, 0.9f);
    runner.run (l, r);

    // Flushes the delay with zeros before the restart. After that, only filter states kept from
    // the first noise could make a sound.
    Signal silenceL (4096, 0.0f), silenceR (4096, 0.0f);
    runner.run (silenceL, silenceR);

    runner.setState (true, 0);
    Signal outL (8192, 0.0f), outR (8192, 0.0f);
    runner.run (outL, outR);
    for (size_t i = 0; i < outL.size(); ++i)
    {
        // Exact zero is possible only if silence gives precisely zero from cleared states, so a
        // tiny leftover or a constant offset fails here too.
        ASSERT_EQ (outL[i], 0.0f) << i;
        ASSERT_EQ (outR[i], 0.0f) << i;
    }
}

TYPED_TEST (SaturationModule, BlockSizeDoesNotChangeTheSound)
{
    // Prepared for 64 samples: longer blocks are cut to fit the oversampler.
    Runner<TypeParam> pieces (48000.0, 64), whole (48000.0, 64);
    pieces.setState (true, 0);
    whole.setState (true, 0);
    const auto inL = noise (12000, 7), inR = noise (12000, 8);
    auto l1 = inL, r1 = inR, l2 = inL, r2 = inR;
    // Blocks of 50 fit the limit of 64 and pass whole, while those of 3000 have to be cut, so the
    // two runs split the signal at different places.
    pieces.run (l1, r1, 50);
    whole.run (l2, r2, 3000);
    for (size_t i = 0; i < l1.size(); ++i)
    {
        ASSERT_NEAR (l1[i], l2[i], 1.0e-6f) << i;
        ASSERT_NEAR (r1[i], r2[i], 1.0e-6f) << i;
    }
}

TEST (Clipper, SineOfPeakTwoReadsSixDecibelsOverTheCeiling)
{
    Runner<ClipperCase> runner;
    runner.setState (true, 0);
    // Replaces the settings that setState has just made, with the ceiling at 0 dB and no softness.
    runner.module->setParameters (0.0f, 0.0f, 0.0f, 0); // hard clip at 1
    auto l = sine (9600, 1000.0, 48000.0, 2.0f), r = l;
    runner.run (l, r);

    // take() returns the reading and resets it, while peek() leaves it in place, so the next line
    // must find zero.
    EXPECT_NEAR (runner.module->overCeilingDb.take(), 20.0f * std::log10 (2.0f), 0.05f);
    EXPECT_EQ (runner.module->overCeilingDb.peek(), 0.0f);
    float peak = 0.0f;
    // Skips the start, where the fade-in and the filters have not settled yet.
    for (size_t i = 1000; i < l.size(); ++i)
        peak = std::max (peak, std::abs (l[i]));
    EXPECT_GT (peak, 0.9f);
    EXPECT_LT (peak, 1.12f); // the downsampler's ringing only

    // Below the ceiling nothing is over.
    auto quiet = sine (9600, 1000.0, 48000.0, 0.5f), quietR = quiet;
    runner.run (quiet, quietR);
    EXPECT_EQ (runner.module->overCeilingDb.peek(), 0.0f);
}

TEST (Clipper, MidOrSideClipsAndMetersOnlyItsPath)
{
    struct Case
    {
        int chan;
        bool clipsMid, clipsSide;
    };
    for (const Case c : { Case { 1, true, false }, Case { 2, false, true } })
    {
        // Used without the runner, so nothing converts the result back and each path can be
        // checked on its own.
        xelo::Clipper clipper;
        clipper.prepare (48000.0, 512);
        clipper.setParameters (0.0f, 0.0f, 0.0f, c.chan);
        clipper.setSignalForm (true);

        // Mid and side as the runner hands them over: the mid at twice the ceiling, the side below.
        const auto mid = sine (9600, 1000.0, 48000.0, 2.0f), side = sine (9600, 700.0, 48000.0, 0.4f);
        auto m = mid, s = side;
        for (size_t start = 0; start < m.size(); start += 512)
            clipper.process (m.data() + start, s.data() + start, (int) std::min<size_t> (512, m.size() - start), true);

        const float reading = clipper.overCeilingDb.peek();
        if (c.clipsMid)
            EXPECT_NEAR (reading, 6.02f, 0.05f);
        else
            EXPECT_EQ (reading, 0.0f); // the loud mid passes unmetered

        // The path that is left alone is the delayed input.
        const auto& kept = c.clipsMid ? s : m;
        const auto& keptIn = c.clipsMid ? side : mid;
        // Equality shows that the untouched path only goes through the 6-sample delay and not
        // through the oversampling filters, which would alter it.
        for (size_t i = 6; i < kept.size(); ++i)
            ASSERT_EQ (kept[i], keptIn[i - 6]) << i;
    }
}

TEST (Clipper, SoftnessConversion)
{
    // Percent times 0.009: 30 becomes 0.27 and 100 stops at 0.9, while a negative value is held at
    // 0.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 30.0f, 0.27f }, { 100.0f, 0.9f }, { -5.0f, 0.0f } };
    for (const auto& [percent, softness] : cases)
    {
        xelo::Clipper clipper;
        clipper.setParameters (0.0f, 0.0f, percent, 0);
        EXPECT_FLOAT_EQ (clipper.softness, softness) << percent;
    }
}

namespace
{
// Gain in dB of the tape at a frequency, for a small sine (its saturator is then linear).
float tapeGainDb (xelo::Tape& tape, double rate, double frequency)
{
    // One second of signal, of which the second half is measured. The first half gives the filters
    // time to forget the tone of the call before, since the same tape is used for several
    // frequencies.
    const size_t n = (size_t) rate;
    auto l = sine (n, frequency, rate, 0.01f), r = l;
    // Has to be taken before the loop, as process() overwrites l.
    const float in = rms (l, n / 2);
    for (size_t start = 0; start < n; start += 512)
        tape.process (l.data() + start, r.data() + start, (int) std::min<size_t> (512, n - start), true);
    return 20.0f * std::log10 (rms (l, n / 2) / in);
}
} // namespace

TEST (Tape, HeadBumpSitsAtTheSpeedsCentreAndTheRollOffAtItsCorner)
{
    constexpr double rate = 96000.0; // every corner below the device's Nyquist frequency
    for (int speed = 0; speed < 3; ++speed)
    {
        xelo::Tape tape;
        tape.prepare (rate, 512);
        tape.setParameters (0.0f, speed, 100.0f, 40.0f, 100.0f, 0);

        const float centre = xelo::Tape::headBumpHz[speed], corner = xelo::Tape::rollOffHz[speed];
        // Gains are compared with that at 1 kHz, so a level shift common to all frequencies
        // cancels out.
        const float reference = tapeGainDb (tape, rate, 1000.0);
        const float bump = tapeGainDb (tape, rate, centre);
        EXPECT_NEAR (bump - reference, 3.0f, 0.25f) << speed;
        // The centre has to beat points about half an octave above and below it, so a peak at the
        // wrong frequency fails even if the gain at the centre is close.
        EXPECT_GT (bump, tapeGainDb (tape, rate, centre * 1.4)) << speed;
        EXPECT_GT (bump, tapeGainDb (tape, rate, centre / 1.4)) << speed;
        // A low-pass of Q 0.6 is at 20 log10 (0.6) at its corner.
        EXPECT_NEAR (tapeGainDb (tape, rate, corner) - reference, 20.0f * std::log10 (0.6f), 0.3f) << speed;
    }
}

TEST (Tape, SpeedChangeRedesignsKeepingTheStates)
{
    xelo::Tape tape;
    tape.prepare (44100.0, 512);
    tape.setParameters (30.0f, 1, 40.0f, 40.0f, 100.0f, 0);
    auto l = noise (2048, 9), r = l;
    // One block of noise is enough to leave a nonzero value in the filter state that is read next.
    tape.process (l.data(), r.data(), 512, true);
    const double z1 = tape.sections[0][xelo::Tape::headBump].z1;

    tape.setParameters (30.0f, 2, 40.0f, 40.0f, 100.0f, 0);
    // No audio is processed after the change, so the new speed must already have been applied by
    // setParameters itself.
    EXPECT_EQ (tape.appliedSpeed, 2);
    // A speed change may replace the coefficients but not the memory of the filter. Clearing it
    // would make the running sound jump.
    EXPECT_EQ (tape.sections[0][xelo::Tape::headBump].z1, z1);
    // At 44.1 kHz the 30 ips corner still lies below 0.49 of the oversampled rate.
    xelo::BiquadCoeffs expected;
    expected.make (xelo::EqType::highCut, 88200.0, 27000.0, 0.6, 0.0);
    // The coefficients are read from the second path and the state above from the first, so both
    // paths take part in the check.
    EXPECT_EQ (tape.sections[1][xelo::Tape::rollOff].coeffs.b0, expected.b0);
    EXPECT_EQ (tape.sections[1][xelo::Tape::rollOff].coeffs.a1, expected.a1);
}

TEST (Tape, MetersOnlyThePathItProcesses)
{
    xelo::Tape tape;
    tape.prepare (48000.0, 512);
    tape.setParameters (100.0f, 1, 40.0f, 0.0f, 100.0f, 2); // Side
    tape.setSignalForm (true);
    auto m = sine (4800, 500.0, 48000.0, 0.9f);
    Signal s (4800, 0.0f);
    for (size_t start = 0; start < m.size(); start += 480)
        tape.process (m.data() + start, s.data() + start, 480, true);
    // The mid is loud, but in Side mode only the silent side is metered. take() also clears the
    // meter for the second half of the test.
    EXPECT_EQ (tape.saturationLevel.take(), 0.0f);

    tape.setParameters (100.0f, 1, 40.0f, 0.0f, 100.0f, 1); // Mid
    // Gives the meter 19200 samples, or 0.4 seconds, to reach its level. The buffer is not
    // refilled, so each pass reads what the one before wrote.
    for (int k = 0; k < 4; ++k)
        for (size_t start = 0; start < m.size(); start += 480)
            tape.process (m.data() + start, s.data() + start, 480, true);
    // k = 10^(16/20): the sine's scaled peak is about 0.9 x 6.3 / 4.
    EXPECT_NEAR (tape.saturationLevel.peek(), 0.9f * std::pow (10.0f, 0.8f) * 0.25f, 0.15f);
}

TEST (Exciter, AtAmountZeroOnlyItsDcBlockerShapesTheResponse)
{
    constexpr double rate = 48000.0;
    constexpr int order = 16, size = 1 << order;
    xelo::Exciter exciter;
    exciter.prepare (rate, 512);
    const float none[3] { 0.0f, 0.0f, 0.0f };
    const int modes[3] { 0, 1, 3 };
    exciter.setParameters (200.0f, 5000.0f, 100.0f, none, modes, 0);

    // Twice the FFT size, because the JUCE transform works in place and needs that much room. Only
    // the first half is sent through the exciter, and it then holds the impulse response.
    std::vector<float> l ((size_t) size * 2, 0.0f), r = l;
    l[0] = r[0] = 1.0f;
    for (int start = 0; start < size; start += 512)
        exciter.process (l.data() + start, r.data() + start, 512, true);

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (l.data());
    // Bins are 48000 / 65536 = 0.73 Hz apart, fine enough to follow the response down to 4 Hz.
    auto binOf = [] (double hz) { return (size_t) std::lround (hz * size / rate); };
    auto magnitudeDb = [&] (double hz) { return 20.0f * std::log10 (l[binOf (hz)]); };

    // The blocker (1 - 1/z) / (1 - c/z) at twice the rate, with its corner at 8 Hz.
    const double c = std::exp (-2.0 * juce::MathConstants<double>::pi * 8.0 / (2.0 * rate));
    auto blockerDb = [c] (double hz) {
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / (2.0 * rate));
        return (float) (20.0 * std::log10 (std::abs ((1.0 - z) / (1.0 - c * z))));
    };
    // The expected value is taken at the frequency of the bin, not at hz itself. For 4 Hz that is
    // bin 5, or 3.66 Hz, and on the steep slope down there the difference would exceed the
    // tolerance.
    for (double hz = 4.0; hz <= 16000.0; hz *= 1.1)
        EXPECT_NEAR (magnitudeDb (hz), blockerDb ((double) binOf (hz) * rate / size), 0.05f) << hz;
    // Checks the reference formula itself: at its corner it must be 3 dB down.
    EXPECT_NEAR (blockerDb (8.0), -3.0f, 0.05f);
}

TEST (Exciter, MixZeroEqualsAmountZeroAndDiffersFromDry)
{
    auto render = [] (float amount, float mixPercent) {
        xelo::Exciter exciter;
        exciter.prepare (48000.0, 512);
        const float amounts[3] { amount, amount, amount };
        const int modes[3] { 3, 1, 2 };
        exciter.setParameters (200.0f, 5000.0f, mixPercent, amounts, modes, 0);
        auto l = noise (4096, 10), r = noise (4096, 11);
        for (size_t start = 0; start < l.size(); start += 512)
            exciter.process (l.data() + start, r.data() + start, 512, true);
        return l;
    };
    const auto flat = render (0.0f, 100.0f);
    // The vectors must match in every sample, so with the mix at zero the shapers may add nothing,
    // whatever their amount.
    EXPECT_EQ (render (70.0f, 0.0f), flat);
    // Shows that an amount of 70 does change the sound, without which the equality above would
    // prove little.
    EXPECT_NE (render (70.0f, 100.0f), flat);

    const auto in = noise (4096, 10);
    float difference = 0.0f;
    // The input is shifted by the latency of 4 first, so that the delay alone can't count as a
    // difference.
    for (size_t i = 4; i < in.size(); ++i)
        difference = std::max (difference, std::abs (flat[i] - in[i - 4]));
    EXPECT_GT (difference, 0.01f); // the crossover's all-pass, not the dry signal
}

TEST (Exciter, Curves)
{
    // Retro saturates at exactly one; Tube bends its negative half sooner.
    for (const float h : { 1.0f, 1.5f, 40.0f })
    {
        EXPECT_EQ (xelo::Exciter::shape (3, h), 1.0f);
        EXPECT_EQ (xelo::Exciter::shape (3, -h), -1.0f);
        EXPECT_EQ (xelo::Exciter::shape (7, h), 1.0f); // an unknown curve is Retro
    }
    EXPECT_LT (std::abs (xelo::Exciter::shape (1, -0.8f)), xelo::Exciter::shape (1, 0.8f));
    EXPECT_FLOAT_EQ (xelo::Exciter::shape (0, 0.5f), std::tanh (0.5f));
    EXPECT_NEAR (xelo::Exciter::shape (2, 1000.0f), 1.0f, 1.0e-3f);
}

// In the processor: the three always run, so the chain's delay never moves.
namespace
{
// The parameter ids of one module: its switch and its channel mode.
struct ModuleParams
{
    const char* on;
    const char* chan;
};
const ModuleParams saturationModules[] = { { "exc_on", "exc_chan" }, { "clip_on", "clip_chan" }, { "tape_on", "tape_chan" } };
} // namespace

TEST (SaturationInProcessor, LatencyHoldsTheOversamplersAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        xelo::XeloMasterProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.exciter.getLatencySamples(), 4) << rate;
        EXPECT_EQ (processor.clipper.getLatencySamples(), 6) << rate;
        EXPECT_EQ (processor.tape.getLatencySamples(), 4) << rate;
        // Taken at the default settings. All later readings at this rate must equal it.
        const int latency = processor.getLatencySamples();

        for (const auto& module : saturationModules)
            for (int state = 0; state < 6; ++state)
            {
                xelo::test::setParameter (processor, module.on, state >= 3 ? 1.0f : 0.0f);
                xelo::test::setParameter (processor, module.chan, (float) (state % 3));
                // The audio side sees the new values in this block before the latency update is
                // run by hand, so a change from either would be caught.
                xelo::test::runSilence (processor, 512);
                processor.handleAsyncUpdate();
                ASSERT_EQ (processor.getLatencySamples(), latency) << module.on << " state " << state;

                // Here the parameters are set before prepareToPlay, the other way round from
                // above. Both orders must lead to the same latency.
                xelo::XeloMasterProcessor fresh;
                xelo::test::setParameter (fresh, module.on, state >= 3 ? 1.0f : 0.0f);
                xelo::test::setParameter (fresh, module.chan, (float) (state % 3));
                fresh.prepareToPlay (rate, 512);
                ASSERT_EQ (fresh.getLatencySamples(), latency) << module.on << " state " << state;
            }
    }
}

TEST (SaturationInProcessor, SwitchingInTheChainNeverMovesAPulse)
{
    // All else off; each saturation module toggled through its six states. The pulse comes out
    // as it does from a processor that was always in that state.
    constexpr int settle = 4096, tail = 16384, segment = settle + tail;
    auto render = [&] (xelo::XeloMasterProcessor& processor) {
        Signal out;
        xelo::test::run (
            processor, segment, 512,
            [] (int i, int ch) {
                // A pulse of 33 samples centred on settle, with its zeros just outside at 17
                // samples either way. The peaks are 0.5 on the left and -0.2 on the right, so mid
                // and side both carry some of it.
                const int k = i - settle;
                if (k < -16 || k > 16)
                    return 0.0f;
                const float pulse = 0.5f * (1.0f + (float) std::cos (juce::MathConstants<double>::pi * k / 17.0));
                return ch == 0 ? 0.5f * pulse : -0.2f * pulse;
            },
            [&] (int, float l, float r) {
                // Left and right are stored in turn, so the result has two entries per sample
                // frame.
                out.push_back (l);
                out.push_back (r);
            });
        return out;
    };

    for (const auto& module : saturationModules)
    {
        std::vector<Signal> expected;
        for (int state = 0; state < 6; ++state)
        {
            xelo::XeloMasterProcessor fresh;
            xelo::test::switchAllModulesOff (fresh);
            xelo::test::setParameter (fresh, module.on, state >= 3 ? 1.0f : 0.0f);
            xelo::test::setParameter (fresh, module.chan, (float) (state % 3));
            fresh.prepareToPlay (48000.0, 512);
            expected.push_back (render (fresh));
        }

        // Stays in use for the whole list of states, unlike the fresh processors above, so each
        // change starts from whatever the one before left behind.
        xelo::XeloMasterProcessor processor;
        xelo::test::switchAllModulesOff (processor);
        processor.prepareToPlay (48000.0, 512);
        for (const int state : { 3, 0, 4, 1, 5, 2, 3, 5, 4, 0, 2, 1, 4 })
        {
            xelo::test::setParameter (processor, module.on, state >= 3 ? 1.0f : 0.0f);
            xelo::test::setParameter (processor, module.chan, (float) (state % 3));
            const auto out = render (processor);
            float worst = 0.0f;
            // With two entries per frame, index 4096 is frame 2048. The fades have until then to
            // finish, and the pulse around frame 4096 is compared in full.
            for (size_t i = settle; i < out.size(); ++i)
                worst = std::max (worst, std::abs (out[i] - expected[(size_t) state][i]));
            EXPECT_LT (worst, 1.0e-5f) << module.on << " state " << state;
        }
    }
}

TEST (Tape, TakesAwayTheDcItsBiasLeaves)
{
    // Full drive bends a loud sine asymmetrically; what comes out after the blocker has settled
    // is centred on zero, on both paths.
    xelo::Tape tape;
    tape.prepare (48000.0, 512);
    tape.setParameters (100.0f, 1, 0.0f, 0.0f, 100.0f, 0);
    // Three seconds, of which the last is measured. It holds exactly 100 cycles of the tone, so
    // the sine itself adds up to zero and the mean that remains is the offset.
    const int total = 48000 * 3;
    std::vector<float> l ((size_t) total), r ((size_t) total);
    for (int i = 0; i < total; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.9f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0);
    for (int start = 0; start < total; start += 512)
        tape.process (l.data() + start, r.data() + start, std::min (512, total - start), true);

    for (const auto* path : { &l, &r })
    {
        double sum = 0.0, energy = 0.0;
        for (int i = total - 48000; i < total; ++i)
        {
            sum += (*path)[(size_t) i];
            energy += (double) (*path)[(size_t) i] * (*path)[(size_t) i];
        }
        // Makes sure there is a signal at all, since silence would pass the test for the mean. The
        // input has a mean square of about 0.4.
        EXPECT_GT (energy / 48000.0, 0.1);
        EXPECT_LT (std::abs (sum / 48000.0), 1.0e-4);
    }
}
