/*
 * Feeds synthetic signals with levels known in advance to the loudness meter, the true peak
 * detector, the band analyser and the scope ring, and compares what they publish with figures
 * worked out by hand. Most signals come from SineFeeder, which turns a level and a duration into
 * blocks for LoudnessMeter::process; the readings are then loaded from the meter's atomics. The
 * detector is also run sample by sample against its block version, and the ring is read while a
 * second thread writes it. The last test drives a whole processor to show where in the signal path
 * the meters and rings sit. Setup order matters throughout: prepare or design comes before the
 * signal, and history left by one signal can colour the next reading.
 */
#include "ProcessorTestSupport.h"

#include "processor/dsp/Simd.h"
#include "processor/meters/BandAnalyzer.h"
#include "processor/meters/LoudnessMeter.h"
#include "processor/meters/ScopeBuffer.h"
#include "processor/meters/TruePeakDetector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using xelo::LoudnessMeter;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Segment
{
    // Peak level of the sine, not its RMS: -20 gives an amplitude of 0.1.
    double dbfs;
    double seconds;
};

// Feeds a phase-continuous sine made of level segments, in device-sized blocks.
struct SineFeeder
{
    double fs, frequency;
    bool bothChannels = true;
    // Runs on across feed calls, so a change of level between segments brings no phase jump whose
    // click would disturb the readings. It is also the sample index that edit receives.
    long long t = 0;

    void feed (LoudnessMeter& meter, const Segment& segment, const std::function<float (long long, float)>& edit = {})
    {
        const double amplitude = std::pow (10.0, segment.dbfs / 20.0);
        // Rounded to whole samples, then cut into blocks of 512 with a shorter last one: 0.1 s at
        // 48 kHz is 4800 samples, nine full blocks and one of 192.
        const long long total = (long long) std::llround (segment.seconds * fs);
        std::vector<float> left (512), right (512);
        for (long long done = 0; done < total;)
        {
            const int n = (int) std::min<long long> (512, total - done);
            for (int i = 0; i < n; ++i, ++t)
            {
                float x = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) t / fs));
                // The hook sees each sample before its block reaches the meter, so meter values
                // read inside it are those left by the previous block.
                if (edit)
                    x = edit (t, x);
                left[(size_t) i] = x;
                // The silent channel is still passed as zeros, so the meter gets two channels in
                // either mode.
                right[(size_t) i] = bothChannels ? x : 0.0f;
            }
            meter.process (left.data(), right.data(), n);
            done += n;
        }
    }
};

void feedSilence (LoudnessMeter& meter, int samples)
{
    // The whole run goes in as one process call, with the same zeros for both channels.
    std::vector<float> zeros ((size_t) samples, 0.0f);
    meter.process (zeros.data(), zeros.data(), samples);
}
}

// Minimum-compliance cases of the broadcast loudness test set that a sine generator can make,
// plus the one-channel and two-channel full-scale sines.
TEST (LoudnessMeter, ComplianceSignals)
{
    struct Case
    {
        const char* what;
        double frequency;
        bool bothChannels;
        std::vector<Segment> segments;
        // Integrated covers the whole signal, while momentary and short-term show only its end.
        // That is why the cases that finish on a quiet segment expect -36, -72 or -26 there and
        // still -23 integrated.
        float integrated, momentary, shortTerm;
    };
    // In "-36/-23/-36" the plain mean is about -24.2, so the relative gate sits near -34.2 and
    // drops the -36 parts, leaving -23. In "-26/-20/-26" nothing is gated: 40 s of energy 0.00251
    // and 20.1 s of 0.01 average 0.00502, which is -23. A full-scale sine has a mean square of
    // 0.5, so one channel reads -3 and two channels, whose energies add, read 0.
    const Case cases[] = {
        { "-23 dBFS", 1000.0, true, { { -23.0, 20.0 } }, -23.0f, -23.0f, -23.0f },
        { "-33 dBFS", 1000.0, true, { { -33.0, 20.0 } }, -33.0f, -33.0f, -33.0f },
        { "-36/-23/-36", 1000.0, true, { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0f, -36.0f, -36.0f },
        { "-72/-36/-23/-36/-72", 1000.0, true,
          { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0f, -72.0f, -72.0f },
        { "-26/-20/-26", 1000.0, true, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0f, -26.0f, -26.0f },
        { "full scale, one channel", 997.0, false, { { 0.0, 5.0 } }, -3.0f, -3.0f, -3.0f },
        { "full scale, both channels", 997.0, true, { { 0.0, 5.0 } }, 0.0f, 0.0f, 0.0f },
    };

    // Both rates must give the same readings, so the meter's filters and block length have to
    // follow the rate given to prepare.
    for (double fs : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << " at " << fs);
            // A fresh meter for each case, since the integrated value would otherwise carry over
            // from the case before.
            LoudnessMeter meter;
            meter.prepare (fs);
            SineFeeder feeder { fs, c.frequency, c.bothChannels };
            for (const auto& segment : c.segments)
                feeder.feed (meter, segment);

            EXPECT_NEAR (meter.integrated.load(), c.integrated, 0.1f);
            EXPECT_NEAR (meter.momentary.load(), c.momentary, 0.1f);
            EXPECT_NEAR (meter.shortTerm.load(), c.shortTerm, 0.1f);
        }
    }
}

// Signals with a known peak between the samples.
TEST (TruePeakDetector, InterSamplePeaks)
{
    struct Case
    {
        const char* what;
        int phases;
        std::function<float (int)> signal;
        float low, high; // range the true peak must fall in, linear
    };
    const double fs = 48000.0;
    auto quarterRate = [] (double amplitude, double phase) {
        // The inner lambda copies amplitude and phase, because it is stored in the table and
        // called long after quarterRate has returned.
        return [=] (int n) { return (float) (amplitude * std::sin (pi / 2.0 * n + phase)); };
    };
    // At a quarter of the rate one sample spans 90 degrees, so a reading an eighth of a sample
    // away from the crest gives cos (11.25 degrees) = 0.981 of it. That is 0.490 for the 0.5 sine,
    // inside its range, and 16 phases allow the tighter lower limit because they come closer to
    // the crest.
    const Case cases[] = {
        // Samples at +-0.354, true peak 0.5: about +3 dB over the sample peak.
        { "quarter rate, 45 degrees", 4, quarterRate (0.5, pi / 4.0), 0.485f, 0.501f },
        { "quarter rate, 45 degrees, 16 phases", 16, quarterRate (0.5, pi / 4.0), 0.497f, 0.501f },
        // The phases sit between the samples, so a peak on a sample reads a little low.
        { "quarter rate on the samples", 4, quarterRate (1.0, 0.0), 0.975f, 0.99f },
        { "997 Hz full scale", 4, [=] (int n) { return (float) std::sin (2.0 * pi * 997.0 * n / fs); }, 0.995f, 1.003f },
        { "DC full scale", 4, [] (int) { return 1.0f; }, 0.99999f, 1.00001f },
        { "DC full scale, 8 phases", 8, [] (int) { return 1.0f; }, 0.99999f, 1.00001f },
        { "single full-scale sample", 4, [] (int n) { return n == 100 ? 1.0f : 0.0f; }, 0.5f, 0.9999f },
    };

    for (const auto& c : cases)
    {
        xelo::TruePeakDetector detector;
        detector.design (c.phases);
        float peak = 0.0f;
        for (int n = 0; n < 4800; ++n)
        {
            float l = 0.0f, r = 0.0f;
            detector.process (c.signal (n), -0.5f * c.signal (n), l, r);
            // The right input is the left one times -0.5, so this checks that the peak is an
            // absolute value and that the channels do not leak into each other.
            EXPECT_LE (r, 0.5f * l + 1.0e-6f);
            if (n >= 12) // the onset from an empty history overshoots like any band-limited step
                peak = std::max (peak, l);
        }
        EXPECT_GE (peak, c.low) << c.what;
        EXPECT_LE (peak, c.high) << c.what;
    }

    // This detector is used without a call to design, so the phases and coefficients it is
    // constructed with must already be usable.
    const double samplePeak = 0.5 * std::sin (pi / 4.0);
    xelo::TruePeakDetector detector;
    float peak = 0.0f;
    for (int n = 0; n < 4800; ++n)
    {
        float l = 0.0f, r = 0.0f;
        detector.process ((float) (0.5 * std::sin (pi / 2.0 * n + pi / 4.0)), 0.0f, l, r);
        if (n >= 12)
            peak = std::max (peak, l);
    }
    // The samples reach 0.354 and the sine 0.5, a ratio of 1.414 or 3.01 dB. The tolerance covers
    // the little that is lost when no phase lands on the crest.
    EXPECT_NEAR (20.0 * std::log10 (peak / samplePeak), 3.0, 0.2);
}

TEST (TruePeakDetector, PhaseCountStaysInTheTable)
{
    struct Case
    {
        int requested, used;
    };
    // Requests are clamped to 1 to 16: 17 and 64 give 16, and 0 and -3 give 1.
    for (const auto c : { Case { 4, 4 }, Case { 8, 8 }, Case { 16, 16 }, Case { 17, 16 }, Case { 64, 16 }, Case { 0, 1 }, Case { -3, 1 } })
    {
        xelo::TruePeakDetector detector;
        detector.design (c.requested);
        EXPECT_EQ (detector.phases, c.used) << c.requested;

        // A design past the table would spill into the history that follows it.
        for (const auto& channel : detector.history)
            for (float x : channel)
                ASSERT_EQ (x, 0.0f) << c.requested;
        EXPECT_EQ (detector.position, 0);

        for (int p = 0; p < detector.phases; ++p)
        {
            double sum = 0.0;
            for (float k : detector.coefficients[p])
                sum += k;
            // Coefficients that sum to 1 give each phase unity gain for a constant input, which is
            // what lets the full-scale DC cases read 1.0 at different phase counts.
            EXPECT_NEAR (sum, 1.0, 1.0e-6) << c.requested << " phase " << p;
        }
    }

    xelo::TruePeakDetector silent;
    // Set directly because design does not go below one phase. The outputs start at 1 so that a
    // process call that left them untouched would fail the test.
    silent.phases = 0;
    float l = 1.0f, r = 1.0f;
    silent.process (1.0f, 1.0f, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (TruePeakDetector, BlocksReadWhatSamplesRead)
{
    // Runs of any length against one sample at a time, to the rounding of the sums, through
    // redesigns to every phase count and through samples that are not numbers; the portable
    // kernels read exactly what the AVX2 ones do.
    juce::Random random (1770);
    // Three detectors follow one stream: "one" sample by sample as the reference, "blocks" in
    // blocks, and "narrow" in blocks on the portable kernels. They keep their history from run to
    // run, so an error at the end of one block also shows in the next.
    xelo::TruePeakDetector one, blocks, narrow;
    std::vector<float> l, r, blockL, blockR, narrowL, narrowR;
    for (int run = 0; run < 300; ++run)
    {
        // All three must be redesigned at the same run with the same count, or their coefficients
        // would differ and the comparisons would mean nothing.
        if (run % 20 == 0)
        {
            const int phases = 1 + random.nextInt (16);
            one.design (phases);
            blocks.design (phases);
            narrow.design (phases);
        }
        // About a quarter of the runs are only 1 to 4 samples long, which exercises blocks too
        // short to fill a wide register; the others go up to 200.
        const int n = random.nextInt (4) == 0 ? 1 + random.nextInt (4) : 1 + random.nextInt (200);
        l.resize ((size_t) n);
        r.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
            // Only the right channel gets NaNs, about one sample in 300, so the left also shows
            // that they do not cross over.
            r[(size_t) i] = random.nextInt (300) == 0 ? std::numeric_limits<float>::quiet_NaN() : random.nextFloat();
        }
        blockL.resize ((size_t) n);
        blockR.resize ((size_t) n);
        blocks.processBlock (l.data(), r.data(), n, blockL.data(), blockR.data());
        narrowL.resize ((size_t) n);
        narrowR.resize ((size_t) n);
        // The switch is turned back right after the call and before the assertions. A failed
        // ASSERT returns from the test at once and would otherwise leave the portable kernels
        // forced for whatever runs next.
        xelo::simd::forcePortableKernels (true);
        narrow.processBlock (l.data(), r.data(), n, narrowL.data(), narrowR.data());
        xelo::simd::forcePortableKernels (false);
        // Exact equality, not a tolerance. NaN is unequal to itself, so a NaN that reached the
        // output would fail here even if both kernels produced it.
        ASSERT_EQ (narrowL, blockL) << "run " << run;
        ASSERT_EQ (narrowR, blockR) << "run " << run;
        for (int i = 0; i < n; ++i)
        {
            float peakL = 0.0f, peakR = 0.0f;
            one.process (l[(size_t) i], r[(size_t) i], peakL, peakR);
            ASSERT_NEAR (blockL[(size_t) i], peakL, 1.0e-6f) << "run " << run << ", sample " << i;
            ASSERT_NEAR (blockR[(size_t) i], peakR, 1.0e-6f) << "run " << run << ", sample " << i;
        }
        // Equal positions show that a block moves the history on by as many steps as the same
        // samples fed singly.
        ASSERT_EQ (blocks.position, one.position);
    }
}

// One NaN or infinite sample must neither freeze the meter nor reach its published values.
TEST (LoudnessMeter, NonFiniteSamplesDoNotStick)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (float bad : values)
    {
        SCOPED_TRACE (bad);
        LoudnessMeter meter;
        meter.prepare (48000.0);
        SineFeeder feeder { 48000.0, 1000.0 };
        const double amplitude = std::pow (10.0, -23.0 / 20.0);
        bool sawNonFinite = false;
        feeder.feed (meter, { -23.0, 20.0 }, [&] (long long t, float x) {
            // One bad sample a second, the first at 0.5 s, makes 20 in the 20 s signal. The last
            // is at 19.5 s, half a second before the end, so the final readings also show that the
            // meter has recovered.
            if (t % 48000 == 24000)
                return bad;
            // The flag is sticky and looks at the meter at each good sample, so a non-finite value
            // that is published for just one block is still caught.
            sawNonFinite = sawNonFinite || ! std::isfinite (meter.momentary.load()) || ! std::isfinite (meter.shortTerm.load())
                           || ! std::isfinite (meter.integrated.load()) || ! std::isfinite (meter.truePeak.load());
            return x;
        });

        EXPECT_FALSE (sawNonFinite);
        EXPECT_NEAR (meter.integrated.load(), -23.0f, 0.1f);
        EXPECT_NEAR (meter.momentary.load(), -23.0f, 0.1f);
        EXPECT_NEAR (meter.shortTerm.load(), -23.0f, 0.1f);
        // The tone peaks at 10^(-23/20) = 0.0708, and the bad samples may not move the held peak
        // by more than 1 %.
        EXPECT_NEAR (meter.truePeak.load(), amplitude, 0.01 * amplitude);
    }
}

TEST (LoudnessMeter, ResetIsTakenAtTheNextProcessCall)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    SineFeeder feeder { 48000.0, 1000.0 };
    feeder.feed (meter, { -10.0, 3.0 });
    // Confirms there is something to clear. Without this the -100 readings after the reset could
    // come from a meter that never measured.
    ASSERT_GT (meter.integrated.load(), -11.0f);
    feedSilence (meter, 48); // the detector keeps its history through a reset

    meter.requestReset();
    meter.requestReset(); // two requests make one reset
    EXPECT_GT (meter.integrated.load(), -11.0f); // nothing happens until process runs
    EXPECT_GT (meter.truePeak.load(), 0.3f);

    // An empty call is enough to take the reset. With a count of zero there are no samples to
    // read, so the null pointers must not be touched.
    meter.process (nullptr, nullptr, 0);
    // -100 is the loudness reading for nothing measured yet, while the linear peak goes back to 0.
    EXPECT_EQ (meter.momentary.load(), -100.0f);
    EXPECT_EQ (meter.shortTerm.load(), -100.0f);
    EXPECT_EQ (meter.integrated.load(), -100.0f);
    EXPECT_EQ (meter.truePeak.load(), 0.0f);
    EXPECT_EQ (meter.resetRequested.load(), 0);

    // The measurement restarts from the quieter signal: its peak, its loudness only.
    feeder.feed (meter, { -30.0, 3.0 });
    // -30 dB is 0.0316. A leftover from the -10 dB tone would read up to 0.316, ten times too
    // much.
    EXPECT_NEAR (meter.truePeak.load(), std::pow (10.0f, -1.5f), 0.001f);
    EXPECT_NEAR (meter.integrated.load(), -30.0f, 0.1f);

    // A request left pending through a prepare is still honoured.
    meter.requestReset();
    meter.prepare (48000.0);
    // The request must outlive prepare, because only process takes it and sets it back to 0.
    EXPECT_EQ (meter.resetRequested.load(), 1);
}

// The edge cases of the meters, the analyser and the scope ring.
TEST (Meters, EdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void()> check;
    };

    const Case cases[] = {
        { "block length is 100 ms, never below one sample",
          [] {
              LoudnessMeter meter;
              // The block length before any prepare call.
              EXPECT_EQ (meter.blockLength, 4410);
              // A tenth of the rate, rounded to nearest and held at one or more: 44105 gives
              // 4410.5 and so 4411, while 3 Hz gives 0.3, which would round to an empty block.
              for (auto [fs, expected] : { std::pair { 48000.0, 4800 }, { 44100.0, 4410 }, { 96000.0, 9600 },
                                           { 22050.0, 2205 }, { 44105.0, 4411 }, { 3.0, 1 }, { 0.1, 1 } })
              {
                  meter.prepare (fs);
                  EXPECT_EQ (meter.blockLength, expected) << fs;
              }
          } },
        { "the first three blocks average 1, 2 and 3 blocks and leave integrated alone",
          [] {
              LoudnessMeter meter;
              meter.prepare (48000.0);
              SineFeeder feeder { 48000.0, 1000.0 };
              // Exactly one 100 ms block of tone. Momentary must divide by the blocks seen so far,
              // here one, so it reads the full -20 at once.
              feeder.feed (meter, { -20.0, 0.1 });
              EXPECT_NEAR (meter.momentary.load(), -20.0f, 0.15f);
              EXPECT_EQ (meter.integrated.load(), -100.0f);
              // The same block of tone energy spread over 2, 3 and 4 blocks: 10 log10 of 1/2, 1/3
              // and 1/4.
              const float expected[] = { -20.0f - 3.010f, -20.0f - 4.771f, -20.0f - 6.021f };
              for (int block = 0; block < 3; ++block)
              {
                  feedSilence (meter, 4800);
                  EXPECT_NEAR (meter.momentary.load(), expected[block], 0.15f) << block;
                  EXPECT_NEAR (meter.shortTerm.load(), expected[block], 0.15f) << block;
                  // The third silent block is the fourth in all and completes the first full 400
                  // ms window. Until then integrated stays at -100; with just one window measured
                  // it then equals momentary exactly.
                  EXPECT_EQ (meter.integrated.load(), block < 2 ? -100.0f : meter.momentary.load()) << block;
              }
              feedSilence (meter, 4800);
              EXPECT_LT (meter.momentary.load(), -50.0f); // only the first block's filter tail is left
              // The window without the tone is gated out, so integrated stays at the -26.02 of the
              // first full window.
              EXPECT_NEAR (meter.integrated.load(), -26.02f, 0.15f);
          } },
        { "blocks at or below -70 LUFS stay out of the integrated value",
          [] {
              LoudnessMeter meter;
              meter.prepare (44100.0);
              SineFeeder feeder { 44100.0, 1000.0 };
              feeder.feed (meter, { -72.0, 10.0 });
              EXPECT_NEAR (meter.momentary.load(), -72.0f, 0.1f);
              // Ten seconds at -72 leave no window above the absolute gate, so integrated still
              // reads as empty.
              EXPECT_EQ (meter.integrated.load(), -100.0f);
              feeder.feed (meter, { -69.0, 10.0 });
              EXPECT_NEAR (meter.integrated.load(), -69.0f, 0.1f);
          } },
        { "blocks above +10 LUFS share bin 799 with their exact energies",
          [] {
              LoudnessMeter meter;
              meter.prepare (48000.0);
              SineFeeder feeder { 48000.0, 1000.0 };
              feeder.feed (meter, { 12.0, 5.0 });
              feeder.feed (meter, { 20.0, 5.0 });
              // Ten seconds at one window per 100 ms give about 97 windows, and all but a few at
              // the start must land in this last bin.
              EXPECT_GT (meter.histogramCounts[799], 80);
              // Mean energy of 5 s at +12 and 5 s at +20, gated at 10 LU below it (about +7).
              const float expected = (float) (10.0 * std::log10 ((std::pow (10.0, 1.2) + std::pow (10.0, 2.0)) / 2.0));
              // The energies 15.85 and 100 average 57.9, which is +17.6. A meter that used the
              // bin's own level instead of the stored energies would read about +10.
              EXPECT_NEAR (meter.integrated.load(), expected, 0.1f);
          } },
        { "DC and single samples: the peak falls between the samples",
          [] {
              LoudnessMeter meter;
              meter.prepare (48000.0);
              std::vector<float> ones (4800, 1.0f), impulse (4800, 0.0f);
              meter.process (ones.data(), ones.data(), 4800);
              EXPECT_GT (meter.truePeak.load(), 1.05f); // the step from silence overshoots
              // A reset keeps the detector's history, so only the constant is measured.
              meter.requestReset();
              meter.process (ones.data(), ones.data(), 4800);
              EXPECT_NEAR (meter.truePeak.load(), 1.0f, 1.0e-5f);

              // Prepare has to empty the detector's history, unlike a reset. The ones still held
              // there would make a falling step, whose overshoot breaks the limit of 1 below.
              meter.prepare (48000.0);
              impulse[10] = 1.0f;
              meter.process (impulse.data(), impulse.data(), 4800);
              // A lone full-scale sample reads below 1 because the phases lie on either side of
              // it.
              EXPECT_LT (meter.truePeak.load(), 1.0f);
              EXPECT_GT (meter.truePeak.load(), 0.5f);
          } },
        { "analyser reads a tone at the same level in its band at every rate",
          [] {
              // The narrow low bands too, where a bin is wider than the band.
              auto readings = [] (double hz, double fs, int count) {
                  std::vector<float> frame ((size_t) count);
                  for (int i = 0; i < count; ++i)
                      frame[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * hz * i / fs + 0.3));
                  xelo::bands::Analyzer analyzer;
                  analyzer.add (frame.data(), count, fs);
                  std::vector<double> levels;
                  for (int band = 0; band < xelo::bands::bandCount; ++band)
                      levels.push_back (analyzer.levelDb (band));
                  return levels;
              };
              for (const int band : { 0, 1, 2, 5, 16, 26 })
              {
                  const double hz = xelo::bands::centreFrequency (band);
                  const auto at48 = readings (hz, 48000.0, xelo::bands::frameSize);
                  // Looks two bands away because the nearest neighbour may share the tone: at 48
                  // kHz a bin is 48000 / 8192 = 5.86 Hz wide and band 0 only about 5.7 Hz. Bands 0
                  // and 1 have no band two below, so they compare upwards.
                  EXPECT_GT (at48[(size_t) band], at48[(size_t) band + (band < 2 ? 2 : -2)] + 25.0) << band;
                  for (const double fs : { 8000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
                  {
                      // Skips tones too near or above half the rate: at 8 kHz the limit is 3200
                      // Hz, which drops the 10 kHz tone of band 26.
                      if (hz > 0.4 * fs)
                          continue;
                      // The frame grows with the rate so that it spans the same time, about 171
                      // ms, and keeps the same bin width. 44.1 kHz gives 8192 x 44100 / 48000 =
                      // 7526.4, cut to 7526.
                      const int count = xelo::bands::frameLength (fs);
                      EXPECT_NEAR (readings (hz, fs, count)[(size_t) band], at48[(size_t) band], 0.2) << band << " at " << fs;
                  }
                  // A frame cut short by a ring that holds less reads a tone in a band wider than
                  // its resolution at the same level.
                  if (band >= 16)
                  {
                      // Half of the full frame at this rate, so bins are 11.7 Hz wide; band 16
                      // around 1 kHz is about 230 Hz wide and still holds the whole tone.
                      EXPECT_NEAR (readings (hz, 192000.0, 16384)[(size_t) band], at48[(size_t) band], 0.1) << band;
                  }
              }
              EXPECT_EQ (xelo::bands::frameLength (48000.0), 8192);
              EXPECT_EQ (xelo::bands::frameLength (44100.0), 7526);
              EXPECT_EQ (xelo::bands::frameLength (96000.0), 16384);
              EXPECT_NEAR (xelo::bands::centreFrequency (0), 24.80f, 0.01f);
              EXPECT_NEAR (xelo::bands::centreFrequency (29), 20158.7f, 0.5f);
          } },
        { "analyser shares a tone on a band edge between the two bands",
          [] {
              for (const double fs : { 44100.0, 48000.0, 96000.0 })
                  for (const int band : { 12, 20, 26 })
                  {
                      const int count = xelo::bands::frameLength (fs);
                      std::vector<float> frame ((size_t) count);
                      // Refills the shared frame and returns the linear energy of one band, since
                      // energies can be added across bands and decibels cannot.
                      auto energy = [&] (double hz, int b) {
                          for (int i = 0; i < count; ++i)
                              frame[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * hz * i / fs));
                          xelo::bands::Analyzer analyzer;
                          analyzer.add (frame.data(), count, fs);
                          return analyzer.bandEnergy[b];
                      };
                      // The edge with index band + 1 is the upper edge of band and the lower edge
                      // of the next.
                      const double edge = xelo::bands::edgeFrequency (band + 1);
                      const double whole = energy (xelo::bands::centreFrequency (band), band);
                      const double below = energy (edge, band), above = energy (edge, band + 1);
                      EXPECT_NEAR (10.0 * std::log10 ((below + above) / whole), 0.0, 0.1) << band << " at " << fs;
                      // Half of the energy in each band is -3.01 dB, and the sum checked above
                      // shows that none is lost or counted twice.
                      EXPECT_NEAR (10.0 * std::log10 (below / whole), -3.0, 0.5) << band << " at " << fs;
                  }
          } },
        { "analyser sums frames and reads -200 dB empty",
          [] {
              xelo::bands::Analyzer analyzer;
              for (int band = 0; band < xelo::bands::bandCount; ++band)
                  EXPECT_NEAR (analyzer.levelDb (band), -200.0, 1.0e-9);

              std::vector<float> frame (xelo::bands::frameSize);
              for (int i = 0; i < xelo::bands::frameSize; ++i)
                  frame[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * 1000.0 * i / 48000.0));
              analyzer.add (frame.data(), xelo::bands::frameSize, 48000.0);
              const double once = analyzer.levelDb (16);
              analyzer.add (frame.data(), xelo::bands::frameSize, 48000.0);
              EXPECT_EQ (analyzer.frames, 2);
              // The level is per frame: adding an identical frame raises the count to 2 but must
              // not raise the reading.
              EXPECT_NEAR (analyzer.levelDb (16), once, 1.0e-9);
              // Bands are a third of an octave apart, so 13 and 19 are an octave below and above
              // the 1 kHz tone.
              EXPECT_GT (once, analyzer.levelDb (13) + 40.0);
              EXPECT_GT (once, analyzer.levelDb (19) + 40.0);
              // The scale of an unpadded 8192-point transform, which stored levels were measured
              // on: its size times the window's energy (3 x 8191 / 8) times the sine's power,
              // halved for the positive frequencies.
              EXPECT_NEAR (once, 10.0 * std::log10 (8192.0 * (3.0 * 8191.0 / 8.0) * (0.5 * 0.5 / 2.0) / 2.0), 0.05);

              analyzer.clear();
              EXPECT_EQ (analyzer.frames, 0);
              EXPECT_NEAR (analyzer.levelDb (16), -200.0, 1.0e-9);
          } },
        { "scope ring wraps and copies the latest frames oldest first",
          [] {
              auto scope = std::make_unique<xelo::ScopeBuffer>();
              std::vector<float> left (16484), right (16484);
              // Both channels number their frames, the right one negated, so a wrong slot or
              // swapped channels shows up as a wrong value.
              for (int i = 0; i < 16484; ++i)
              {
                  left[(size_t) i] = (float) i;
                  right[(size_t) i] = (float) -i;
              }
              scope->write (left.data(), right.data(), 16000);
              // This write crosses the end of the ring: 384 frames fill slots 16000 to 16383 and
              // the last 100 go to slots 0 to 99.
              scope->write (left.data() + 16000, right.data() + 16000, 484);
              ASSERT_EQ (scope->writePosition(), 100);
              EXPECT_EQ (scope->leftAt (99), 16483.0f); // the newest frame
              EXPECT_EQ (scope->leftAt (8292), 8292.0f);

              std::vector<float> copyLeft (8192), copyRight (8192);
              // Frames 8292 to 16483 are the newest 8192. They lie in two pieces, 8092 up to the
              // end of the ring and 100 at its start, which the copy must join in order.
              scope->copyLatest (copyLeft.data(), copyRight.data(), 8192);
              for (int k = 0; k < 8192; ++k)
              {
                  ASSERT_EQ (copyLeft[(size_t) k], (float) (8292 + k)) << k;
                  ASSERT_EQ (copyRight[(size_t) k], (float) -(8292 + k)) << k;
              }
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A failed ASSERT inside a check returns only from that lambda, so the remaining cases
        // still run.
        c.check();
    }
}

// A reader copying while the writer laps the ring: every copy that reports itself whole is one
// unbroken run of the newest frames, never a mix of two laps.
TEST (Meters, ScopeRingCopiesThatReportWholeAreUnbroken)
{
    // The numbering repeats after 1048576 frames, far more than the ring holds, so slots left from
    // the previous lap carry different numbers and a mix of laps shows as a jump.
    constexpr int count = 1 << 20; // frame numbers stay exact as floats
    auto ring = std::make_unique<xelo::ScopeBuffer>();

    // Writes numbered frames until it goes out of scope, even when an assertion leaves early.
    struct Writer
    {
        explicit Writer (xelo::ScopeBuffer& r) : thread ([this, &r] { run (r); }) {}
        ~Writer()
        {
            // Stop has to be set before the join, or run would never end. The join has to happen
            // because destroying a thread that is still joinable terminates the program.
            stop = true;
            thread.join();
        }

        void run (xelo::ScopeBuffer& r)
        {
            std::vector<float> left (700), right (700);
            int next = 0;
            for (long written = 0; ! stop; written += 700)
            {
                for (int i = 0; i < 700; ++i)
                {
                    left[(size_t) i] = (float) ((next + i) % count);
                    right[(size_t) i] = -left[(size_t) i];
                }
                r.write (left.data(), right.data(), 700);
                next = (next + 700) % count;
                // The counter does not yet include the block just written, so the flag is set only
                // once the whole ring holds numbered frames.
                if (written > xelo::ScopeBuffer::size)
                    filled = true;
            }
        }

        // Declared before the thread, because members are built in this order and run reads both
        // flags as soon as the thread starts.
        std::atomic<bool> filled { false }, stop { false };
        std::thread thread;
    } writer (*ring);
    // Copies taken before the first full lap would contain slots that were never numbered, and the
    // checks below would fail on them.
    while (! writer.filled)
        std::this_thread::yield();

    std::vector<float> left (xelo::ScopeBuffer::size), right (left.size());
    int whole = 0;
    for (int copy = 0; copy < 2000; ++copy)
    {
        // Cycles through the full ring, a half, a quarter and an eighth. A full-length copy leaves
        // the writer no slot to write without touching it.
        const int n = xelo::ScopeBuffer::size >> (copy % 4); // the longer, the likelier overwritten
        // A copy that reports false may hold frames from two laps, so its contents are not
        // examined.
        if (! ring->copyLatest (left.data(), right.data(), n))
            continue;
        ++whole;
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (right[(size_t) k], -left[(size_t) k]) << "copy " << copy << ", frame " << k;
            if (k > 0)
            {
                // The next number after 1048575 is 0, hence the modulo.
                ASSERT_EQ ((int) left[(size_t) k], ((int) left[(size_t) k - 1] + 1) % count) << "copy " << copy << ", frame " << k;
            }
        }
    }
    // Without one whole copy the loop would have checked nothing and still passed.
    EXPECT_GT (whole, 0);
}

// The processor meters the input after its gain and the output after the dither, records both
// in the scope rings, and feeds the preview and the level match from those meters.
TEST (Meters, PlacesInTheAudioRoad)
{
    xelo::XeloMasterProcessor processor;
    xelo::test::switchAllModulesOff (processor);
    // +6 dB in and -9 dB out make -3 dB in all, so the input meter, the output meter and the raw
    // input each have their own expected level.
    xelo::test::setParameter (processor, "input_gain", 6.0f);
    xelo::test::setParameter (processor, "output_gain", -9.0f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.inputMeter.blockLength, 4800);
    EXPECT_EQ (processor.outputMeter.integrated.load(), -100.0f);

    const double amplitude = std::pow (10.0, -20.0 / 20.0);
    auto sine = [&] (int n, int) { return (float) (amplitude * std::sin (2.0 * pi * 1000.0 * n / 48000.0)); };
    float lastIn = 0.0f, lastOutL = 0.0f, lastOutR = 0.0f;
    xelo::test::run (processor, 4 * 48000, 480, sine, [&] (int n, float l, float r) {
        lastIn = sine (n, 0);
        lastOutL = l;
        lastOutR = r;
    });

    // The input is -20 on both channels: +6 gives -14 at the input meter, and -9 more gives -23 at
    // the output meter.
    EXPECT_NEAR (processor.inputMeter.shortTerm.load(), -14.0f, 0.1f);
    EXPECT_NEAR (processor.inputMeter.integrated.load(), -14.0f, 0.1f);
    EXPECT_NEAR (processor.outputMeter.shortTerm.load(), -23.0f, 0.1f);
    EXPECT_NEAR (processor.outputMeter.truePeak.load(), amplitude * std::pow (10.0, -3.0 / 20.0), 0.001);

    // The write position is the slot to be filled next, so the newest frame is one before it; the
    // mask turns -1 into the last slot. The same index serves both rings, which must therefore
    // advance together.
    const int newest = (processor.inputScope.writePosition() - 1) & xelo::ScopeBuffer::mask;
    EXPECT_NEAR (processor.inputScope.leftAt (newest), lastIn * std::pow (10.0f, 0.3f), 1.0e-6f);
    // Exact equality with the sample handed out shows that nothing is changed after the output
    // ring is written while the preview and the level match are off.
    EXPECT_EQ (processor.outputScope.leftAt (newest), lastOutL);
    EXPECT_EQ (processor.outputScope.rightAt (newest), lastOutR);

    // A service that turns quiet tracks up lifts this -23 LUFS master by 9 dB.
    processor.streamingService.store (1);
    xelo::test::run (processor, 480, 480, sine, [] (int, float, float) {});
    // One block of 480 samples is enough, because the gain comes from the loudness already
    // measured: from -23 up by 9 is a target of -14.
    EXPECT_NEAR (processor.streamingGainDb.load(), 9.0f, 0.15f);
    EXPECT_NEAR (processor.outputMeter.shortTerm.load(), -23.0f, 0.1f); // measured before the preview

    // The level match brings the master (-23) to the original before its gain (-20).
    processor.streamingService.store (0);
    processor.levelMatch.store (true);
    xelo::test::run (processor, 480, 480, sine, [] (int, float, float) {});
    EXPECT_NEAR (processor.levelMatchGainDb.load(), 3.0f, 0.15f);

    // A new prepare starts the measurement again.
    processor.prepareToPlay (48000.0, 512);
    // Both meters must read as empty again although the processor has just played four seconds of
    // signal.
    EXPECT_EQ (processor.inputMeter.shortTerm.load(), -100.0f);
    EXPECT_EQ (processor.outputMeter.truePeak.load(), 0.0f);
}
