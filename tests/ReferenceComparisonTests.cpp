#include "AssistantHarness.h"
#include "ReferenceTestSupport.h"
#include "TechnoTrack.h"

#include "pages/BalancePanel.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>

using namespace xelo;
using namespace xelo::test;

namespace
{
constexpr int capturedReference = 10;
constexpr int dropBars = 8;
constexpr double fileRates[] { 44100.0, 48000.0, 96000.0 };
constexpr double deviceRates[] { 44100.0, 48000.0 };

using Curve = std::array<float, 10>;

juce::File writeWavOf (const juce::File& file, const Stereo& music, double rate)
{
    float peak = 0.0f;
    for (const auto* channel : { &music.left, &music.right })
        for (const float sample : *channel)
            peak = std::max (peak, std::abs (sample));
    EXPECT_LT (peak, 1.0f) << "the music would clip in the file";

    juce::WavAudioFormat wav;
    return writeAudio (file, wav, rate, 2, music.size(), 24,
                       [&] (int ch, int i) { return (ch == 0 ? music.left : music.right)[(size_t) i]; });
}

juce::String rateName (double rate) { return juce::String (rate / 1000.0, 1) + " kHz"; }

Curve curveOf (const XeloMasterProcessor& processor)
{
    Curve curve {};
    std::copy (std::begin (processor.referenceCurve), std::end (processor.referenceCurve), curve.begin());
    return curve;
}

Curve storedCurve (const juce::File& file, double deviceRate)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (deviceRate, 512);
    EXPECT_EQ (processor.loadReferenceFile (file), "");
    return curveOf (processor);
}

void expectSameBalance (const Curve& a, const Curve& b, float tolerance, const juce::String& what)
{
    for (size_t j = 0; j < a.size(); ++j)
        EXPECT_NEAR (a[j], b[j], tolerance) << what << ", octave " << j;
}

// The five tone controls the analysis sets, in the order of their report lines.
const char* const toneControls[] { "eq2_gain", "eq3_gain", "eq5_gain", "eq7_gain", "le_sub" };

struct Comparison
{
    std::array<float, 5> gains {};
    juce::StringArray report;
};

// Loads the reference on a device at deviceRate, plays the live music there and presses Listen
// against the captured-reference target. Stops once the analysis has set the chain: the loudness
// passes after it move the limiter only.
Comparison listenAgainst (const juce::File& reference, const Stereo& live, double deviceRate)
{
    AssistantHarness harness (deviceRate);
    auto& processor = harness.processor;
    EXPECT_EQ (processor.loadReferenceFile (reference), "");
    harness.material = live;
    harness.play ((int) deviceRate);
    processor.startListening (capturedReference);
    for (int t = 0; t < 400 && processor.assistantState == 2; ++t)
        harness.tick();
    EXPECT_EQ (processor.assistantState, 3) << "the analysis never ran";
    processor.cancelAssistant();

    Comparison result;
    for (size_t k = 0; k < result.gains.size(); ++k)
        result.gains[k] = harness.value (toneControls[k]);
    result.report = processor.assistantReport;
    return result;
}

void expectNoMoveOver (const Comparison& c, float largest)
{
    for (size_t k = 0; k < c.gains.size(); ++k)
        EXPECT_LE (std::abs (c.gains[k]), largest) << toneControls[k] << ": " << c.report[(int) k];
}

// The drop with 3 dB more above 5.66 kHz (the 8 and 16 kHz octaves) and 1.5 dB more from 44 to
// 88 Hz (the 63 Hz octave), made exactly in the spectrum of a longer rendering, whose middle
// bars are kept.
Stereo dropWithMoreAirAndBass (double rate)
{
    auto music = technoDrop (rate, dropBars + 2);
    int order = 1;
    while ((1 << order) < music.size())
        ++order;
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<juce::dsp::Complex<float>> time ((size_t) n), spectrum ((size_t) n);
    for (auto* channel : { &music.left, &music.right })
    {
        std::fill (time.begin(), time.end(), juce::dsp::Complex<float> {});
        for (int i = 0; i < music.size(); ++i)
            time[(size_t) i] = (*channel)[(size_t) i];
        fft.perform (time.data(), spectrum.data(), false);
        for (int k = 1; k < n / 2; ++k)
        {
            const double hz = k * rate / n;
            const double db = hz >= 5656.85 ? 3.0 : hz >= 44.194 && hz < 88.388 ? 1.5 : 0.0;
            const auto gain = (float) std::pow (10.0, db / 20.0);
            spectrum[(size_t) k] *= gain;
            spectrum[(size_t) (n - k)] *= gain;
        }
        fft.perform (spectrum.data(), time.data(), true); // scaled by 1 / n
        for (int i = 0; i < music.size(); ++i)
            (*channel)[(size_t) i] = time[(size_t) i].real();
    }

    const auto bar = (size_t) (sixteenthsPerBar * std::lround (sixteenthSeconds * rate));
    Stereo middle;
    middle.left.assign (music.left.begin() + (long) bar, music.left.begin() + (long) (bar * (dropBars + 1)));
    middle.right.assign (music.right.begin() + (long) bar, music.right.begin() + (long) (bar * (dropBars + 1)));
    return middle;
}
} // namespace

TEST (ReferenceComparison, TheSameMusicStoresTheSameBalanceAtEveryRate)
{
    Folder folder;
    const auto baseline = storedCurve (writeWavOf (folder / "drop48.wav", technoDrop (48000.0, dropBars), 48000.0), 48000.0);

    // The file at its own rate, on either device.
    for (const double fileRate : fileRates)
    {
        const auto file = writeWavOf (folder / "drop.wav", technoDrop (fileRate, dropBars), fileRate);
        for (const double deviceRate : deviceRates)
            expectSameBalance (storedCurve (file, deviceRate), baseline, 0.5f,
                               "a " + rateName (fileRate) + " file on a " + rateName (deviceRate) + " device");
    }

    // The same music captured live from the input.
    for (const double deviceRate : deviceRates)
    {
        AssistantHarness harness (deviceRate);
        harness.material = technoDrop (deviceRate, dropBars);
        harness.play ((int) deviceRate);
        harness.processor.startReferenceCapture();
        ASSERT_GT (harness.runUntilSettled (300), 0);
        expectSameBalance (curveOf (harness.processor), baseline, 0.5f, "captured on a " + rateName (deviceRate) + " device");
    }
}

TEST (ReferenceComparison, TheSameDropAsTheReferenceLeavesEveryToneControlAlone)
{
    Folder folder;
    for (const double fileRate : fileRates)
    {
        const auto file = writeWavOf (folder / "drop.wav", technoDrop (fileRate, dropBars), fileRate);
        for (const double deviceRate : deviceRates)
        {
            SCOPED_TRACE ("a " + rateName (fileRate) + " file on a " + rateName (deviceRate) + " device");
            const auto c = listenAgainst (file, technoDrop (deviceRate, dropBars), deviceRate);
            expectNoMoveOver (c, 0.5f);
            for (int line = 0; line < 5; ++line)
                EXPECT_TRUE (c.report[line].endsWith (", so left alone.")) << c.report[line];
        }
    }
}

TEST (ReferenceComparison, AWholeTrackIsJudgedByItsDrop)
{
    // The premaster with its kick-only intro and its breakdown as the reference, its drop played.
    Folder folder;
    const auto file = writeWavOf (folder / "premaster.wav", technoPremaster (44100.0), 44100.0);
    const auto c = listenAgainst (file, technoDrop (48000.0, dropBars), 48000.0);
    expectNoMoveOver (c, 1.0f);

    // The Match EQ learns the same passage of it: the drop learned live leaves nothing to match.
    AssistantHarness harness;
    auto& processor = harness.processor;
    ASSERT_EQ (processor.loadReferenceFile (file), "");
    harness.material = technoDrop (harness.rate, dropBars);
    harness.play ((int) harness.rate);
    processor.startTrackLearning();
    ASSERT_GT (harness.runUntilSettled (300), 0);
    for (int band = 0; band < bands::bandCount; ++band)
        EXPECT_NEAR (processor.matchCurve[band], 0.0f, 0.5f) << "band " << band;
}

TEST (ReferenceComparison, AReferenceThatDiffersIsFoundByTheAmountsOfTheRules)
{
    Folder folder;
    const auto file = writeWavOf (folder / "brighter.wav", dropWithMoreAirAndBass (44100.0), 44100.0);
    const auto c = listenAgainst (file, technoDrop (48000.0, dropBars), 48000.0);

    // The track has 3 dB less in both air octaves and 1.5 dB less in one of the two bass
    // octaves than the reference: the air shelf takes 0.6 of the 3 dB, the bass shelf 0.6 of the
    // 0.75 dB bass average; the other ranges are the same.
    const float expected[5] { 0.45f, 0.0f, 0.0f, 1.8f, 0.0f };
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (c.gains[k], expected[k], 0.25f) << toneControls[k] << ": " << c.report[(int) k];
    EXPECT_TRUE (c.report[0].startsWith ("Bass (60-125 Hz): your track had 0.")) << c.report[0];
    EXPECT_TRUE (c.report[3].startsWith ("Air (8-16 kHz): your track had 3.")) << c.report[3];
    for (const int line : { 0, 3 })
        EXPECT_TRUE (c.report[line].contains (" dB less than your reference track.")) << c.report[line];
}

TEST (ReferenceComparison, TheTonalBalancePageFindsTheSameDropOnTheMiddleLine)
{
    // A 44.1 kHz file of the drop as the reference, the drop itself at the output of a 48 kHz device.
    Folder folder;
    const auto file = writeWavOf (folder / "drop.wav", technoDrop (44100.0, dropBars), 44100.0);
    XeloMasterProcessor processor;
    switchAllModulesOff (processor);
    processor.prepareToPlay (48000.0, 480);
    ASSERT_EQ (processor.loadReferenceFile (file), "");

    BalancePanel page (processor);
    page.setTarget (capturedReference);
    const auto drop = technoDrop (48000.0, dropBars);
    // The editor's 33 ms ticks for twenty seconds; the page measures on every third, and its
    // reading, which follows the last few seconds, is averaged over the last ten.
    const int tickSamples = 1584, ticks = 600;
    bands::OctaveLevels mean {};
    for (int t = 0; t < ticks; ++t)
    {
        run (processor, tickSamples, 480, [&] (int i, int ch) {
            const auto at = (size_t) ((t * tickSamples + i) % drop.size());
            return (ch == 0 ? drop.left : drop.right)[at];
        }, [] (int, float, float) {});
        page.refresh();
        if (t >= ticks / 2)
            for (int j = 0; j < bands::octaveCount; ++j)
                mean[(size_t) j] += page.display.deviations()[(size_t) j] / (ticks / 2);
    }

    for (int j = 0; j < bands::octaveCount; ++j)
        EXPECT_NEAR (mean[(size_t) j], 0.0f, 0.25f) << "octave " << j;
}
