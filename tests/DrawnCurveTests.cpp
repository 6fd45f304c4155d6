#include "ProcessorTestSupport.h"
#include "pages/ClipDisplay.h"
#include "pages/CompDisplay.h"
#include "pages/DynamicsPanel.h"
#include "pages/ExciterPanel.h"
#include "pages/TapeDisplay.h"
#include "processor/PluginProcessor.h"
#include "processor/modules/Tape.h"

#include <algorithm>
#include <cmath>
#include <vector>

// What the pages draw against what the processor does: steady tones through processBlock with
// one module on, measured here, and compared with the curve or line the page draws for the same
// settings.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

// What a steady tone came out as, over the measured stretch.
struct Heard
{
    float rmsDb;              // the RMS as the peak of a sine of that RMS
    float halfPeakToPeakDb;   // half the distance between the highest and the lowest sample
    float fundamentalDb;      // amplitude of the tone's own frequency
};

float toDb (double linear) { return linear > 0.0 ? (float) (20.0 * std::log10 (linear)) : -200.0f; }

class DrawnCurve : public ::testing::Test
{
protected:
    // Only `power` on, at these settings, then prepared.
    void setUpModule (const char* power, std::initializer_list<std::pair<const char*, float>> settings)
    {
        xelo::test::switchAllModulesOff (processor);
        xelo::test::setParameter (processor, power, 1.0f);
        for (const auto& [identifier, value] : settings)
            xelo::test::setParameter (processor, identifier, value);
        processor.prepareToPlay (rate, blockSize);
    }

    // A sine of `frequency` at a peak of levelDb for `seconds`, the last 0.1 s measured. The
    // processor carries on from the tone before, so a rising series settles from just below.
    Heard play (double frequency, float levelDb, double seconds)
    {
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        const int total = (int) (seconds * rate);
        const int window = (int) std::lround (std::round (0.1 * frequency) / frequency * rate); // whole periods
        const int from = total - window;
        const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
        double energy = 0.0, in = 0.0, quadrature = 0.0;
        float highest = -1.0e9f, lowest = 1.0e9f;
        const long long start = played;
        xelo::test::run (
            processor, total, blockSize,
            [&] (int i, int) { return (float) (amplitude * std::sin (w * (double) (start + i))); },
            [&] (int i, float left, float)
            {
                if (i < from)
                    return;
                energy += (double) left * left;
                in += left * std::sin (w * (double) (start + i));
                quadrature += left * std::cos (w * (double) (start + i));
                highest = std::max (highest, left);
                lowest = std::min (lowest, left);
            });
        played += total;
        return { toDb (std::sqrt (2.0 * energy / window)), toDb (0.5 * (highest - lowest)),
                 toDb (2.0 * std::sqrt (in * in + quadrature * quadrature) / window) };
    }

    xelo::XeloMasterProcessor processor;
    long long played = 0;
};

const float levels[] { -30.0f, -27.0f, -24.0f, -21.0f, -18.0f, -15.0f, -12.0f, -9.0f, -6.0f, -3.0f, 0.0f };

// --- the vintage compressor's curve, measured through the module on the page's side too

TEST_F (DrawnCurve, VintageCompressorCurveIsWhatEachModelDoes)
{
    for (const int model : { 0, 1, 2 })
        for (const float mix : { 50.0f, 100.0f })
        {
            setUpModule ("vc_on", { { "vc_mode", (float) model }, { "vc_thresh", -18.0f }, { "vc_ratio", 4.0f },
                                    { "vc_mix", mix }, { "vc_makeup", 2.0f } });
            xelo::CompDisplay display (processor, processor.displayFeed);
            display.curve.update (processor.vintageCompSettings(), rate);
            for (const float level : levels)
            {
                const auto heard = play (1000.0, level, 0.8);
                EXPECT_NEAR (display.curve.outputDb (level), heard.rmsDb, 1.0f)
                    << "model " << model << ", mix " << mix << ", " << level << " dBFS";
            }
        }
}

// --- the static laws the pages draw from the modules' own functions

TEST_F (DrawnCurve, ExciterBandCurveIsWhatTheBandDoes)
{
    for (const int mode : { 0, 1, 2, 3 })
        for (const float mix : { 50.0f, 100.0f })
            for (const float amount : { 50.0f, 100.0f })
            {
                // The tone well inside the middle band, whose curve bends it.
                setUpModule ("exc_on", { { "exc_xover1", 40.0f }, { "exc_xover2", 16000.0f }, { "exc_mix", mix },
                                         { "exc1_amount", 0.0f }, { "exc3_amount", 0.0f }, { "exc2_amount", amount },
                                         { "exc2_mode", (float) mode } });
                for (const float level : levels)
                {
                    const auto heard = play (1000.0, level, 0.3);
                    // Half the drawn curve's swing for a sine of this peak.
                    const float peak = std::pow (10.0f, level / 20.0f);
                    float highest = -1.0f, lowest = 1.0f;
                    for (int k = 0; k < 720; ++k)
                    {
                        const float y = xelo::ExciterPanel::curveValue (mode, amount, mix, peak * std::sin ((float) k * 0.0087266f));
                        highest = std::max (highest, y);
                        lowest = std::min (lowest, y);
                    }
                    EXPECT_NEAR (toDb (0.5 * (highest - lowest)), heard.halfPeakToPeakDb, 1.0f)
                        << "mode " << mode << ", mix " << mix << ", amount " << amount << ", " << level << " dBFS";
                }
            }
}

TEST_F (DrawnCurve, ClipperCurveIsWhatTheClipperDoes)
{
    struct Case
    {
        float drive, ceiling, softness;
    };
    for (const auto c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.0f, -3.0f, 30.0f }, Case { 6.0f, 1.0f, 30.0f },
                          Case { 3.0f, -1.0f, 100.0f } })
    {
        setUpModule ("clip_on", { { "clip_drive", c.drive }, { "clip_ceiling", c.ceiling }, { "clip_soft", c.softness } });
        for (const float level : levels)
        {
            const auto heard = play (1000.0, level, 0.2);
            EXPECT_NEAR (xelo::ClipDisplay::outputLevelDb (level, c.drive, c.ceiling, c.softness), heard.halfPeakToPeakDb, 1.0f)
                << "drive " << c.drive << ", ceiling " << c.ceiling << ", softness " << c.softness << ", " << level << " dBFS";
        }
    }
}

TEST_F (DrawnCurve, TapeSaturationCurveIsWhatTheTapeDoes)
{
    // The high softening's shelves and the speed's filters around the saturator reshape the
    // rounded wave a little; the drawn curve leaves them out.
    for (const float drive : { 0.0f, 50.0f, 100.0f })
        for (const float mix : { 50.0f, 100.0f })
            for (const float high : { 0.0f, 40.0f, 100.0f })
            {
                setUpModule ("tape_on", { { "tape_drive", drive }, { "tape_mix", mix }, { "tape_high", high } });
                for (const float level : levels)
                {
                    const auto heard = play (1000.0, level, 0.3);
                    EXPECT_NEAR (xelo::TapeDisplay::saturatedLevelDb (level, drive, mix), heard.halfPeakToPeakDb, 1.0f)
                        << "drive " << drive << ", mix " << mix << ", high " << high << ", " << level << " dBFS";
                }
            }
}

TEST_F (DrawnCurve, TapeToneCurveIsWhatEachSpeedDoes)
{
    const double frequencies[] { 30.0, 42.0, 62.0, 105.0, 250.0, 1000.0, 5000.0, 10000.0, 14000.0 };
    for (const int speed : { 0, 1, 2 })
        for (const float mix : { 50.0f, 100.0f })
        {
            setUpModule ("tape_on", { { "tape_speed", (float) speed }, { "tape_mix", mix }, { "tape_bump", 100.0f },
                                      { "tape_high", 100.0f }, { "tape_drive", 30.0f } });
            for (const double frequency : frequencies)
            {
                // Quiet, where the saturator is a straight line.
                const float level = -30.0f;
                const auto heard = play (frequency, level, 0.5);
                EXPECT_NEAR (xelo::Tape::toneDb (frequency, speed, 100.0f, 100.0f, mix, rate), heard.fundamentalDb - level, 1.0)
                    << "speed " << speed << ", mix " << mix << ", " << frequency << " Hz";
            }
        }
}

// --- the dynamics page's lines

TEST_F (DrawnCurve, SineAtABandsThresholdTouchesItsLine)
{
    struct Case
    {
        int band;
        double frequency;
    };
    for (const auto c : { Case { 0, 60.0 }, Case { 1, 1000.0 }, Case { 2, 8000.0 } })
    {
        const float threshold = -20.0f;
        setUpModule ("dyn_on", { { "dyn1_thresh", threshold }, { "dyn2_thresh", threshold }, { "dyn3_thresh", threshold } });
        xelo::DynamicsPanel page (processor);
        page.setSize (860, 688);
        play (c.frequency, threshold, 0.5);
        page.refresh();

        const auto area = page.crossover.bandArea (c.band);
        const float lineY = xelo::DynamicsPanel::levelY (area, threshold);
        const float levelY = xelo::DynamicsPanel::levelY (area, page.levelDb (c.band));
        EXPECT_NEAR (page.levelDb (c.band), threshold, 2.0f) << c.frequency << " Hz";
        EXPECT_NEAR (levelY, lineY, 2.0f / 90.0f * area.getHeight()) << c.frequency << " Hz";
    }
}
} // namespace
