/*
 * Tests a resonance-cutting module that works in overlapping FFT frames, first alone, then inside
 * the whole processor, and finally the FFT class it uses. The helpers build a stereo test signal,
 * set up a module and send a copy of the signal through it in blocks, so the untouched input stays
 * at hand for comparison sample by sample. Since the module delays its output by one FFT length,
 * comparisons shift the input by getLatencySamples(). For audio the order is prepare,
 * setParameters, then process. Several tests also read the module's internal fields, such as its
 * hop, smoothing factors and display bands.
 */
#include "processor/modules/ResonanceTamer.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Both channels start as n zeros and must keep the same length, because size() looks at the left
// one alone and the loops index both by it.
struct Signal
{
    std::vector<float> left, right;

    explicit Signal (size_t n) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

// Both channels get the same samples, so the signal is all mid and no side. The phase is worked
// out in double, which keeps a long tone exact before the result is rounded to float.
Signal sine (size_t n, double rate, double hz, float gain, size_t phaseStart = 0)
{
    Signal s (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto v = gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (i + phaseStart) / rate);
        s.left[i] = v;
        s.right[i] = v;
    }
    return s;
}

// One generator feeds left and right in turn, so the channels differ from each other, while the
// same seed gives the same signal again. Values lie between -gain and +gain.
Signal noise (size_t n, int seed, float gain)
{
    juce::Random random (seed);
    Signal s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = gain * (random.nextFloat() * 2.0f - 1.0f);
        s.right[i] = gain * (random.nextFloat() * 2.0f - 1.0f);
    }
    return s;
}

// Runs the module over a copy of `in` in device-sized blocks.
Signal run (xelo::ResonanceTamer& module, const Signal& in, bool on, int block = 512)
{
    Signal out = in;
    for (size_t start = 0; start < out.size(); start += (size_t) block)
    {
        // The last block takes what is left: 6144 samples in blocks of 333 make 18 full blocks and
        // one of 150.
        const int n = (int) std::min ((size_t) block, out.size() - start);
        module.process (out.left.data() + start, out.right.data() + start, n, on);
    }
    return out;
}

// Needs from below to, since it divides by the length. The added 1e-30 turns pure silence into
// -300 dB instead of minus infinity, so comparisons with it stay finite.
double rmsDb (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return 10.0 * std::log10 (sum / (double) (to - from) + 1e-30);
}

void prepareWithDefaults (xelo::ResonanceTamer& module, double rate, float amountPercent = 50.0f,
                          float fromHz = 200.0f, float toHz = 12000.0f, int channel = 0, bool listen = false)
{
    module.prepare (rate);
    module.setParameters (amountPercent, 50.0f, 50.0f, 50.0f, fromHz, toHz, channel, listen);
}
} // namespace

TEST (ResonanceLatency, OffIsAPureDelayOfTheFftSizeAtEveryRate)
{
    // The size doubles with each doubling of the rate, which keeps the delay about the same in
    // time: 2048 samples at 44.1 kHz and 4096 at 88.2 kHz are both 46.4 ms.
    const struct
    {
        double rate;
        int size;
    } cases[] = { { 44100.0, 2048 }, { 48000.0, 2048 }, { 50000.0, 2048 }, { 88200.0, 4096 },
                  { 96000.0, 4096 }, { 100000.0, 4096 }, { 176400.0, 8192 }, { 192000.0, 8192 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        xelo::ResonanceTamer module;
        // The amount is at its full 100 percent although the module stays off, so any leak of the
        // processing into the off path would show.
        prepareWithDefaults (module, c.rate, 100.0f);
        EXPECT_EQ (module.getLatencySamples(), c.size);
        EXPECT_EQ (module.hop, c.size / 4);

        // Three FFT lengths: the first must come out as zeros, the other two as the delayed noise.
        // Blocks of 333 don't divide the hop, so block ends fall at changing places within it.
        const auto in = noise ((size_t) (3 * c.size), 7, 0.5f);
        const auto out = run (module, in, false, 333);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expectedL = i < (size_t) c.size ? 0.0f : in.left[i - (size_t) c.size];
            const float expectedR = i < (size_t) c.size ? 0.0f : in.right[i - (size_t) c.size];
            // Exact equality, not a tolerance: the off path has to hand samples through untouched,
            // as a trip through the transform and back would round them.
            ASSERT_EQ (out.left[i], expectedL) << i;
            ASSERT_EQ (out.right[i], expectedR) << i;
        }
    }
}

TEST (ResonanceLatency, SwitchingAndChannelModesNeverMoveAnImpulse)
{
    constexpr double rate = 48000.0;
    // Longer than the 2048-sample FFT, so no frame ever holds two impulses. It also shares no
    // factor with the 400-sample blocks or the 512-sample hop, so the impulses fall at many
    // different positions in both.
    constexpr size_t spacing = 3001;
    xelo::ResonanceTamer module;
    prepareWithDefaults (module, rate, 100.0f);
    const int size = module.getLatencySamples();

    Signal in (spacing * 40);
    for (size_t i = 100; i < in.size(); i += spacing)
    {
        in.left[i] = 1.0f;
        in.right[i] = 0.5f;
    }

    Signal out = in;
    // The switch stays put for seven blocks, 2800 samples, which is longer than one FFT. The
    // channel mode repeats every 3 blocks and the switch every 14, so all six pairs occur within
    // 42 blocks.
    constexpr int block = 400;
    for (size_t start = 0, k = 0; start < out.size(); start += block, ++k)
    {
        // Change the switch every few blocks and the channel mode every block.
        const bool on = (k / 7) % 2 == 0;
        module.setParameters (100.0f, 100.0f, 50.0f, 50.0f, 20.0f, 20000.0f, (int) (k % 3), false);
        const int n = (int) std::min ((size_t) block, out.size() - start);
        module.process (out.left.data() + start, out.right.data() + start, n, on);
        EXPECT_EQ (module.getLatencySamples(), size);
    }

    // A lone impulse has a flat spectrum: nothing to cut, so it comes out unchanged, N late.
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The first impulse goes in at 100 and is expected at 2148. Testing i against size first
        // keeps the unsigned subtraction from wrapping round.
        const bool impulse = i >= (size_t) size && in.left[i - (size_t) size] != 0.0f;
        ASSERT_NEAR (out.left[i], impulse ? 1.0f : 0.0f, 1e-4f) << i;
        ASSERT_NEAR (out.right[i], impulse ? 0.5f : 0.0f, 1e-4f) << i;
    }
}

TEST (ResonanceTamer, ReconstructsTheDelayedInputAtAmountZero)
{
    // The two rates cover two FFT sizes, 2048 and 4096. Unlike the off path, this one goes through
    // the transform, hence a small tolerance instead of equality.
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        xelo::ResonanceTamer module;
        prepareWithDefaults (module, rate, 0.0f);
        const size_t size = (size_t) module.getLatencySamples();
        const auto in = noise (size * 8, 3, 0.5f);
        const auto out = run (module, in, true);

        float worst = 0.0f;
        // Starts at the first delayed sample, so the hold during warm-up and the fade into the
        // processed signal are compared as well. At amount zero neither may be visible.
        for (size_t i = size; i < in.size(); ++i)
        {
            worst = std::max (worst, std::abs (out.left[i] - in.left[i - size]));
            worst = std::max (worst, std::abs (out.right[i] - in.right[i - size]));
        }
        EXPECT_LT (worst, 1e-6f);
    }
}

TEST (ResonanceTamer, HoldsTheDelayedInputThroughItsWarmUpThenFadesIn)
{
    constexpr double rate = 48000.0;
    xelo::ResonanceTamer module;
    prepareWithDefaults (module, rate, 100.0f);
    const size_t size = (size_t) module.getLatencySamples();
    const size_t hop = (size_t) module.hop;

    const auto in = sine (48000, rate, 1000.0, 0.5f);
    const auto out = run (module, in, true);
    // With 2048 and a hop of 512 this covers outputs 2048 to 2558, where the delayed input must
    // still be bit-exact. Sample 2559 is the first that may differ.
    for (size_t i = size; i < size + hop - 1; ++i)
        ASSERT_EQ (out.left[i], in.left[i - size]) << i;
    for (size_t i = 0; i < size; ++i)
        ASSERT_EQ (out.left[i], 0.0f);
    // Once faded in, the cut has started to pull the sine down.
    EXPECT_LT (rmsDb (out.left, 40000, 48000), rmsDb (in.left, 40000, 48000) - 6.0);
}

TEST (ResonanceTamer, RestartAfterRestingCarriesNothingOver)
{
    constexpr double rate = 48000.0;
    constexpr size_t length = 48000;
    // The first third is played while both modules are off, the other two thirds after they are
    // switched on.
    const auto later = noise (3 * length, 11, 0.3f);

    // Fresh module: only the later signal, off then on.
    xelo::ResonanceTamer fresh;
    prepareWithDefaults (fresh, rate, 100.0f);
    // A gain of zero makes this silence. It is there so that both modules have processed equally
    // many samples when the comparison starts.
    run (fresh, sine (length, rate, 1000.0, 0.0f), false);

    // Used module: a strong resonance is being cut, then it rests.
    xelo::ResonanceTamer used;
    prepareWithDefaults (used, rate, 100.0f);
    run (used, sine (length, rate, 1000.0, 0.8f), true);

    Signal head (length), tail (2 * length);
    std::copy (later.left.begin(), later.left.begin() + (long) length, head.left.begin());
    std::copy (later.right.begin(), later.right.begin() + (long) length, head.right.begin());
    std::copy (later.left.begin() + (long) length, later.left.end(), tail.left.begin());
    std::copy (later.right.begin() + (long) length, later.right.end(), tail.right.begin());

    run (fresh, head, false);
    // At 48000 samples the rest is far longer than the 2048-sample delay, so by its end both delay
    // lines hold the same signal. A later difference can then only come from gains or analysis
    // kept from the strong tone.
    run (used, head, false);
    // Without this the comparison could pass or fail without a restart having taken place at all.
    ASSERT_FALSE (used.active);

    const auto a = run (fresh, tail, true);
    const auto b = run (used, tail, true);
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << i;
        ASSERT_EQ (a.right[i], b.right[i]) << i;
    }
}

TEST (ResonanceTamer, SteadySineSettlesByTheAmountInsideTheRange)
{
    constexpr double rate = 48000.0;
    // A lone sine is cut by 12 dB at full amount and in proportion below it. The range ends
    // softly: a tone about 0.4 octave outside it (1000 Hz against 1350 or 750 Hz) is left alone,
    // while one 0.15 octave outside (against 900 Hz) gets a partial cut, accepted anywhere from 2
    // to 10 dB.
    const struct
    {
        const char* name;
        float amount, fromHz, toHz, hz;
        double expectedCutDb, tolerance;
    } cases[] = {
        { "full amount", 100.0f, 200.0f, 12000.0f, 1000.0f, 12.0, 0.1 },
        { "half amount", 50.0f, 200.0f, 12000.0f, 1000.0f, 6.0, 0.1 },
        { "swapped range", 100.0f, 12000.0f, 200.0f, 1000.0f, 12.0, 0.1 },
        { "below the fade-out", 100.0f, 1350.0f, 12000.0f, 1000.0f, 0.0, 0.05 },
        { "above the fade-out", 100.0f, 200.0f, 750.0f, 1000.0f, 0.0, 0.05 },
        { "inside the fade-out", 100.0f, 200.0f, 900.0f, 1000.0f, 6.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        xelo::ResonanceTamer module;
        prepareWithDefaults (module, rate, c.amount, c.fromHz, c.toHz);
        const auto in = sine (2 * 48000, rate, c.hz, 0.5f);
        const auto out = run (module, in, true);
        const size_t size = (size_t) module.getLatencySamples();
        // The input window is moved back by the delay so both levels are taken over the same
        // stretch of the tone. It begins after one second, when the cut has settled.
        const double cutDb = rmsDb (in.left, 48000 - size, in.size() - size) - rmsDb (out.left, 48000, out.size());
        EXPECT_NEAR (cutDb, c.expectedCutDb, c.tolerance);
    }
}

TEST (ResonanceTamer, DisplayShowsTheCutInTheBandOfThePeak)
{
    constexpr double rate = 48000.0;
    xelo::ResonanceTamer module;
    prepareWithDefaults (module, rate, 100.0f);
    run (module, sine (48000, rate, 1000.0, 0.5f), true);

    // The 96 bands are spaced logarithmically over the factor of 1000 from 20 Hz to 20 kHz. For
    // 1000 Hz that gives 3.912 / 6.908 * 96 = 54.4, so band 54.
    const int peakBand = (int) (std::log (1000.0 / 20.0) / std::log (1000.0) * 96.0);
    EXPECT_NEAR (module.reductionDisplay[(size_t) peakBand].load(), 12.0f, 0.5f);
    // Bands 10 and 90 begin near 41 Hz and 13 kHz, both outside the 200 to 12000 Hz range, so they
    // must read exactly zero.
    EXPECT_EQ (module.reductionDisplay[10].load(), 0.0f);
    EXPECT_EQ (module.reductionDisplay[90].load(), 0.0f);
}

TEST (ResonanceTamer, ListenModeOutputsWhatIsRemoved)
{
    constexpr double rate = 48000.0;
    // Quiet noise under a tone ten times as high gives the module a clear peak to cut and a floor
    // to leave mostly alone.
    auto in = noise (2 * 48000, 5, 0.05f);
    const auto tone = sine (in.size(), rate, 2000.0, 0.5f);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in.left[i] += tone.left[i];
        in.right[i] += tone.right[i];
    }

    xelo::ResonanceTamer result, removed;
    prepareWithDefaults (result, rate, 100.0f);
    prepareWithDefaults (removed, rate, 100.0f, 200.0f, 12000.0f, 0, true);
    const auto a = run (result, in, true);
    const auto b = run (removed, in, true);
    const size_t size = (size_t) result.getLatencySamples();

    float worst = 0.0f;
    for (size_t i = 24000; i < in.size(); ++i)
        worst = std::max (worst, std::abs (a.left[i] + b.left[i] - in.left[i - size]));
    // The processed output and the listened output must add up to the delayed input, so listening
    // plays precisely what the normal mode takes away.
    EXPECT_LT (worst, 1e-5f);
    // A 12 dB cut leaves a quarter of the tone and removes three quarters, about 2.5 dB below the
    // input, which is well within the 6 dB allowed.
    EXPECT_GT (rmsDb (b.left, 24000, in.size()), rmsDb (in.left, 24000, in.size()) - 6.0);

    // Working on the mid only, the side it leaves alone fades to silence while listening.
    xelo::ResonanceTamer midOnly;
    prepareWithDefaults (midOnly, rate, 100.0f, 200.0f, 12000.0f, 1, true);
    const auto m = run (midOnly, in, true);
    // The module does no conversion itself: in mode 1 it works on the first buffer and takes the
    // second for the side, so the untouched path is m.right. It must reach exact zero, not just
    // become quiet.
    for (size_t i = 24000; i < in.size(); ++i)
        ASSERT_EQ (m.right[i], 0.0f) << i;
    EXPECT_GT (rmsDb (m.left, 24000, in.size()), -20.0);
}

TEST (ResonanceTamer, ConvertsItsControls)
{
    constexpr double rate = 48000.0;
    // The threshold runs linearly from 10 to 1, with 5.5 halfway. Ratio and release run
    // geometrically, so halfway is the root of the product: sqrt (400 * 20) = 89.44 ms. The attack
    // is a tenth of the release at 0 and 50 percent, but 4 ms at 100.
    const struct
    {
        float percent;
        float threshold, ratio;
        double releaseMs, attackMs;
    } cases[] = {
        { 0.0f, 10.0f, 1.516f, 400.0, 40.0 },
        { 50.0f, 5.5f, 1.297f, 89.44, 8.944 },
        { 100.0f, 1.0f, 1.110f, 20.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        xelo::ResonanceTamer module;
        module.prepare (rate);
        // The edges are given in reverse, 300 before 100, to check that they are stored in order.
        module.setParameters (c.percent, c.percent, c.percent, c.percent, 300.0f, 100.0f, 0, false);
        EXPECT_FLOAT_EQ (module.amount, c.percent * 0.01f);
        EXPECT_NEAR (module.threshold, c.threshold, 1e-4f);
        EXPECT_NEAR (module.focusRatio, c.ratio, 1e-3f);
        // The factor is applied once per hop, not per sample. A hop of 512 at 48 kHz lasts 10.67
        // ms, so a release of 400 ms gives exp (-0.0267) = 0.974 and an attack of 4 ms gives exp
        // (-2.67) = 0.069.
        EXPECT_NEAR (module.smoothing[0], std::exp (-1000.0 * 512.0 / (rate * c.releaseMs)), 1e-4);
        EXPECT_NEAR (module.smoothing[1], std::exp (-1000.0 * 512.0 / (rate * c.attackMs)), 1e-4);
        EXPECT_EQ (module.lowEdge, 100.0f);
        EXPECT_EQ (module.highEdge, 300.0f);
    }

    xelo::ResonanceTamer module;
    const struct
    {
        int channel;
        bool first, second;
    } modes[] = { { 0, true, true }, { 1, true, false }, { 2, false, true } };
    for (const auto& m : modes)
    {
        module.setParameters (50.0f, 50.0f, 50.0f, 50.0f, 200.0f, 12000.0f, m.channel, false);
        EXPECT_EQ (module.processFirst, m.first);
        EXPECT_EQ (module.processSecond, m.second);
    }
}

// In the processor: the module's delay is part of the reported latency and never moves.
namespace
{
using xelo::XeloMasterProcessor;

// Renders whole blocks, so the result can be longer than total: 96000 samples become 188 blocks,
// or 96256. The source is called twice per index, once for each channel, and so must depend on the
// index alone.
std::vector<float> renderLeft (XeloMasterProcessor& processor, int total, const std::function<float (int)>& source,
                               const std::function<void (int)>& beforeBlock = {})
{
    constexpr int block = 512;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        // Runs before the block is filled and processed, so a parameter set here already applies
        // to that block.
        if (beforeBlock)
            beforeBlock (start / block);
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, source (start + i)), buffer.setSample (1, i, 0.5f * source (start + i));
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}
} // namespace

TEST (ResonanceInProcessor, SwitchAndChannelModeNeverMoveTheSignalOrTheLatency)
{
    constexpr double rate = 48000.0;
    const auto impulses = [] (int i) { return i % 3001 == 100 ? 0.25f : 0.0f; };

    XeloMasterProcessor steady, toggled;
    for (auto* p : { &steady, &toggled })
    {
        xelo::test::switchAllModulesOff (*p);
        p->prepareToPlay (rate, 512);
    }
    const int latency = steady.getLatencySamples();
    EXPECT_GE (latency, 2048);
    EXPECT_EQ (toggled.getLatencySamples(), latency);

    const auto a = renderLeft (steady, 96000, impulses);
    const auto b = renderLeft (toggled, 96000, impulses, [&] (int block) {
        xelo::test::setParameter (toggled, "res_on", (block / 5) % 2 == 0 ? 1.0f : 0.0f);
        xelo::test::setParameter (toggled, "res_chan", (float) (block % 3));
        // Called by hand, so that a latency change would be reported within this block and doesn't
        // have to wait for a message loop.
        toggled.handleAsyncUpdate();
        EXPECT_EQ (toggled.getLatencySamples(), latency);
    });

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (b[i], a[i], 1e-4f) << i;
    // The impulse sent in at 100 must arrive exactly at 100 plus the reported latency, which ties
    // the reported number to the real delay.
    EXPECT_FLOAT_EQ (a[100 + (size_t) latency], 0.25f);
}

TEST (ResonanceInProcessor, ListenModeIsHeardOnlyInRealTime)
{
    constexpr double rate = 48000.0;
    const auto tone = [] (int i) { return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate); };

    // Each call builds its own processor, so no state passes from one setting to the next. The
    // level is taken after the first second, once the cut has settled.
    const auto render = [&] (bool listen, bool offline) {
        XeloMasterProcessor processor;
        xelo::test::switchAllModulesOff (processor);
        xelo::test::setParameter (processor, "res_on", 1.0f);
        xelo::test::setParameter (processor, "res_amount", 100.0f);
        processor.setNonRealtime (offline);
        processor.resonanceListen.store (listen);
        processor.prepareToPlay (rate, 512);
        const auto out = renderLeft (processor, 96000, tone);
        return rmsDb (out, 48000, out.size());
    };

    // A sine of peak 0.3 has an RMS of -13.5 dB, so about -25.5 dB is expected after the cut and
    // -16 dB when listening.
    const double input = 20.0 * std::log10 (0.3 / std::sqrt (2.0));
    const double processed = render (false, false);
    EXPECT_NEAR (processed, input - 12.0, 0.5);
    // Offline the listen switch must make no difference at all, or a bounce could contain the
    // removed part instead of the music.
    EXPECT_DOUBLE_EQ (render (true, true), processed);
    // What a 12 dB cut takes away is three quarters of the amplitude.
    EXPECT_NEAR (render (true, false), input + 20.0 * std::log10 (0.75), 0.5);
}

TEST (ComplexFft, TransformsAndComesBackAtEverySize)
{
    // A complex tone lands in its own bin with the forward sign, and the inverse gives the
    // input back at its scale, at every size the module uses.
    for (int order = xelo::ComplexFft::minOrder; order <= xelo::ComplexFft::maxOrder; ++order)
    {
        xelo::ComplexFft fft (order);
        const int n = fft.getSize();
        ASSERT_EQ (n, 1 << order);
        // The tone turns in the positive direction, so a forward transform with a negative
        // exponent gathers it in bin 37 with the value n. With the sign reversed it would land in
        // bin n - 37, which is why that one is checked to be near empty.
        const int bin = 37;
        for (int i = 0; i < n; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * bin * i / n;
            fft.time()[i] = { (float) std::cos (phase), (float) std::sin (phase) };
        }
        fft.forward();
        EXPECT_NEAR (fft.frequency()[bin].real(), (float) n, 0.01f * (float) n) << order;
        EXPECT_NEAR (std::abs (fft.frequency()[n - bin]), 0.0f, 0.01f * (float) n) << order;

        fft.inverse();
        // The forward transform leaves a factor of n, so getting the input back at its own level
        // means inverse() takes it out. Sample 5 has both a real and an imaginary part at n = 2048
        // (0.84 and 0.54), so both are really tested.
        EXPECT_NEAR (fft.time()[5].real(), (float) std::cos (2.0 * juce::MathConstants<double>::pi * bin * 5 / n), 1.0e-4f) << order;
        EXPECT_NEAR (fft.time()[5].imag(), (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * 5 / n), 1.0e-4f) << order;
    }
}
