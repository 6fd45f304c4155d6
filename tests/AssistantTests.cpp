/*
 * Drives the assistant by hand: most tests plant an invented analysis and fixed meter readings in
 * a processor, call finishSourceAnalysis or timerCallback directly, and compare the resulting
 * report, parameters and state. The states seen are 0 after a cancel, 1 capturing a reference, 2
 * listening, 3 loudness passes, 4 learning the track and 5 finished. The target has to be set
 * before an analysis is faked, because the fake is built on that target's curve. The closing test
 * runs generated audio through AssistantHarness instead, so that the meters react by themselves.
 */
#include "AssistantHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xelo;
using xelo::test::AssistantHarness;

namespace
{
// How the track deviates from the target, each range relative to the track's own mids.
struct Deviation
{
    // In dB, positive when the track has more than the target. The zero defaults let a case spell
    // out just the leading members: { 0, 3.0f } is 3 dB too much bass and nothing else.
    float sub = 0.0f, bass = 0.0f, lowMid = 0.0f, presence = 0.0f, air = 0.0f;
};

// Fills the assistant's analysis with a track whose octaves lie at the profile's curve plus the
// deviation (at an arbitrary overall level), as if it had listened to it.
void fakeAnalysis (XeloMasterProcessor& processor, const Deviation& d)
{
    // Octaves 3 to 6 carry the low mids and average to zero, so the ranges come out as given.
    const float offsets[bands::octaveCount] { d.sub, d.bass, d.bass, d.lowMid, d.lowMid, -d.lowMid, -d.lowMid,
                                              2.0f * d.presence + d.lowMid, d.air, d.air };
    // Octave 7 above is built so that presence, the mean of octaves 6 and 7, is not disturbed by
    // the low mids: (-lowMid + 2 * presence + lowMid) / 2 = presence.
    const auto profile = processor.currentTargetProfile();
    bands::OctaveLevels octaves {};
    for (int j = 0; j < bands::octaveCount; ++j)
        octaves[(size_t) j] = profile.curve[j] + offsets[j] - 40.0f;

    const auto levels = test::levelsForOctaves (octaves);
    processor.assistantAnalyzer.clear();
    // The analyser keeps summed power, not an average, so three frames' worth goes in to match the
    // frame count set below. A level of -40 dB becomes 3 * 0.0001, which is 0.0001 per frame
    // again. Changing one 3 without the other would shift the levels.
    for (int band = 0; band < bands::bandCount; ++band)
        processor.assistantAnalyzer.bandEnergy[band] = 3.0 * std::pow (10.0, levels[(size_t) band] / 10.0);
    processor.assistantAnalyzer.frames = 3;
}

// Meter readings as the audio thread would publish them; without processBlock they stay.
void meterReads (LoudnessMeter& meter, float momentary, float integrated)
{
    // The two readings play different parts: the momentary one decides whether a tick counts as
    // audio or as waiting, and the integrated one is the loudness that the analysis and the passes
    // calculate with.
    meter.momentary.store (momentary);
    meter.integrated.store (integrated);
}

// Runs the step that ends listening, without its 160 ticks. It does not call startListening, so a
// test that goes on to tick the loudness passes calls that first.
void analyseAt (XeloMasterProcessor& processor, int target, const Deviation& d, float sourceLufs)
{
    // Must come before fakeAnalysis, which reads the curve of the current target; otherwise the
    // deviations would be relative to another style.
    processor.assistantTarget = target;
    fakeAnalysis (processor, d);
    meterReads (processor.inputMeter, -10.0f, sourceLufs);
    processor.finishSourceAnalysis();
}

// Reads the parameter in its own units (dB, Hz, percent), not normalised to 0..1. A misspelt
// identifier would give a null pointer here and crash the test.
float value (XeloMasterProcessor& processor, const juce::String& identifier)
{
    return processor.parameters.getRawParameterValue (identifier)->load();
}

// Calls the timer callback synchronously, so tests count exact ticks and do not depend on a
// running message loop or on real time.
void tick (XeloMasterProcessor& processor, int count)
{
    for (int t = 0; t < count; ++t)
        processor.timerCallback();
}

// Stereo noise in the input ring, so that scripted runs analyse something.
void fillInputRing (XeloMasterProcessor& processor)
{
    // One write fills the whole ring. Scripted runs never process a block, so all their ticks
    // analyse this same noise; the two channels differ, which makes it stereo.
    const auto left = test::noise (ScopeBuffer::size, 1), right = test::noise (ScopeBuffer::size, 2);
    processor.inputScope.write (left.data(), right.data(), ScopeBuffer::size);
}

// The first row after the fixed styles 0 to 9, and the one that a finished capture selects.
constexpr int capturedReference = 10;
} // namespace

// A correction works against the deviation at part strength, 0.6 for bass and air and 0.5 for low
// mids, presence and sub, and is then limited. Bass 3.0 dB over gives -1.8 dB; 10.0 dB under would
// give +6.0 and stops at +4.0. The vinyl target allows the air shelf just +1.0, so 5.0 dB under
// gives +1.0 there and +3.0 elsewhere.
TEST (AssistantReport, LinesAsWritten)
{
    // Profile 0 "Peak-Time / Berlin" unless said; 8 is "Vinyl Pre-Master", 4 "Minimal".
    const struct
    {
        const char* name;
        int target;
        // The air value also feeds the exciter: at -1.95 dB the amount stays at 10%, while at -2.1
        // dB the top counts as dull and the amount becomes 20%.
        Deviation deviation;
        float source;
        // The figure in a "within" line is not constant. Deviations of 0 and 0.2 dB both read as
        // 0.5, but 0.58 dB reads as 0.6; at half strength its bell would be a mere -0.29 dB.
        const char* line;
    } cases[] = {
        { "more bass", 0, { 0, 3.0f }, -14.0f,
          "Bass (60-125 Hz): your track had 3.0 dB more than a typical Peak-Time / Berlin master. Low shelf at 90 Hz -1.8 dB." },
        { "bass nearly right", 0, { 0, 0.2f }, -14.0f,
          "Bass (60-125 Hz): within 0.5 dB of a typical Peak-Time / Berlin master, so left alone." },
        { "bass far too low", 0, { 0, -10.0f }, -14.0f,
          "Bass (60-125 Hz): your track had 10.0 dB less than a typical Peak-Time / Berlin master. Low shelf at 90 Hz +4.0 dB." },
        { "muddy low mids", 4, { 0, 0, 3.0f }, -14.0f,
          "Low mids (250-500 Hz): your track had 3.0 dB more than a typical Minimal master. Bell at 320 Hz -1.5 dB." },
        { "low mids within", 4, { 0, 0, 0.58f }, -14.0f,
          "Low mids (250-500 Hz): within 0.6 dB of a typical Minimal master, so left alone." },
        { "thin presence", 0, { 0, 0, 0, -2.0f }, -14.0f,
          "Presence (2-4 kHz): your track had 2.0 dB less than a typical Peak-Time / Berlin master. Bell at 2.8 kHz +1.0 dB." },
        { "dull top", 0, { 0, 0, 0, 0, -5.0f }, -14.0f,
          "Air (8-16 kHz): your track had 5.0 dB less than a typical Peak-Time / Berlin master. High shelf at 10 kHz +3.0 dB." },
        { "vinyl keeps the top calm", 8, { 0, 0, 0, 0, -5.0f }, -14.0f,
          "Air (8-16 kHz): your track had 5.0 dB less than a typical Vinyl Pre-Master master. High shelf at 10 kHz +1.0 dB." },
        { "sub heavy", 0, { 2.0f }, -14.0f,
          "Sub (around 30 Hz): your track had 2.0 dB more than a typical Peak-Time / Berlin master. Low End sub level -1.0 dB." },
        { "captured reference", capturedReference, { 0, 3.0f }, -14.0f,
          "Bass (60-125 Hz): your track had 3.0 dB more than your reference track. Low shelf at 90 Hz -1.8 dB." },
        { "rumble", 0, {}, -14.0f, "Rumble: low cut at 22 Hz removes energy below what speakers can play." },
        { "vinyl rumble", 8, {}, -14.0f, "Rumble: low cut at 30 Hz removes energy below what speakers can play." },
        { "dynamics", 0, {}, -8.04f,
          "Dynamics: thresholds sit just under your track's level (-8.0 LUFS), so the compressor only catches peaks. The low band has a slower attack to keep the kick's punch." },
        { "exciter", 0, {}, -14.0f, "Exciter: 10% on the highs." },
        { "exciter for a dull top", 0, { 0, 0, 0, 0, -2.1f }, -14.0f,
          "Exciter: 20% on the highs (extra, because the top end was dull)." },
        { "exciter just not dull", 0, { 0, 0, 0, 0, -1.95f }, -14.0f, "Exciter: 10% on the highs." },
        { "stereo", 0, {}, -14.0f,
          "Stereo: everything below 120 Hz is mono so the kick and bass hit hard on club systems." },
        { "vinyl stereo", 8, {}, -14.0f,
          "Stereo: everything below 150 Hz is mono so the kick and bass hit hard on club systems and cut cleanly to vinyl." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        XeloMasterProcessor processor;
        // Set up for all cases, but needed by the captured reference one: with Peak-Time's curve
        // as the reference, its bass correction comes out the same as in the first case and just
        // the wording differs.
        processor.hasReferenceCurve = true;
        std::copy (std::begin (getTechnoProfiles()[0].curve), std::end (getTechnoProfiles()[0].curve),
                   std::begin (processor.referenceCurve));
        analyseAt (processor, c.target, c.deviation, c.source);
        // StringArray::contains compares entire entries, so the line must match from first to last
        // character. The joined report is printed on failure to show what was written instead.
        EXPECT_TRUE (processor.assistantReport.contains (c.line)) << processor.assistantReport.joinIntoString ("\n");
    }
}

TEST (AssistantReport, OrderAndReplacement)
{
    XeloMasterProcessor processor;
    // The extra bass makes this run's first line differ from that of the next one, so anything
    // left over would show up in the text as well as in the number of lines.
    analyseAt (processor, 8, { 0, 3.0f }, -14.0f);
    analyseAt (processor, 8, {}, -14.0f); // a second run leaves only its own lines

    // Vinyl: its exciter amount is 0 and earns no bonus, so no exciter line.
    const juce::StringArray expected {
        "Bass (60-125 Hz): within 0.5 dB of a typical Vinyl Pre-Master master, so left alone.",
        "Low mids (250-500 Hz): within 0.5 dB of a typical Vinyl Pre-Master master, so left alone.",
        "Presence (2-4 kHz): within 0.5 dB of a typical Vinyl Pre-Master master, so left alone.",
        "Air (8-16 kHz): within 0.5 dB of a typical Vinyl Pre-Master master, so left alone.",
        "Sub (around 30 Hz): within 0.5 dB of a typical Vinyl Pre-Master master, so left alone.",
        "Rumble: low cut at 30 Hz removes energy below what speakers can play.",
        "Dynamics: thresholds sit just under your track's level (-14.0 LUFS), so the compressor only catches peaks. The low band has a slower attack to keep the kick's punch.",
        "Stereo: everything below 150 Hz is mono so the kick and bass hit hard on club systems and cut cleanly to vinyl.",
    };
    // Comparing the whole array checks the order and the count too: five tonal ranges, then
    // rumble, dynamics and stereo. The loudness and streaming lines are missing because they are
    // added once the passes finish.
    EXPECT_EQ (processor.assistantReport, expected) << processor.assistantReport.joinIntoString ("\n");
    EXPECT_EQ (value (processor, "exc_on"), 0.0f);
}

// Compressor thresholds lie 2, 4 and 10 dB under the source loudness: -14 LUFS gives -16, -18 and
// -24, and at -65 LUFS all three stop at -60. The limiter starts at 1.1 times the gap to the
// target, so 6 LU from -14 to -8 gives -6.6 dB. A source louder than its target gives 0, and a
// very quiet one stops at -24.
TEST (AssistantAnalysis, DerivedSettings)
{
    const struct
    {
        const char* name;
        int target;
        Deviation deviation;
        float source;
        // In the clamped case, +6.0 dB for bass and air is held to +4.0, -5.0 for low mids and
        // presence to -2.5, and +5.0 for sub to +3.0. The vinyl case shows that an exciter amount
        // of 0 gets no bonus even with the top 10 dB down. Gains too small for the report to
        // mention are written all the same: 0.2 dB of bass gives -0.12.
        std::vector<std::pair<juce::String, float>> expected;
    } cases[] = {
        { "Peak-Time, 3 dB more bass, 6 LU under", 0, { 0, 3.0f }, -14.0f,
          { { "eq2_gain", -1.8f }, { "eq1_freq", 22.0f }, { "eq1_type", 3.0f }, { "eq7_gain", 0.0f },
            { "dyn1_thresh", -16.0f }, { "dyn2_thresh", -18.0f }, { "dyn3_thresh", -24.0f },
            { "dyn1_ratio", 1.4f }, { "dyn2_ratio", 1.5f }, { "dyn3_ratio", 1.4f },
            { "exc_on", 1.0f }, { "exc3_amount", 10.0f }, { "clip_on", 1.0f }, { "clip_ceiling", 1.0f },
            { "max_release", 60.0f }, { "max_threshold", -6.6f }, { "img_mono_freq", 120.0f } } },
        { "bass nearly right is still written", 0, { 0, 0.2f }, -14.0f, { { "eq2_gain", -0.12f } } },
        { "clamped boosts and cuts", 0, { -10.0f, -10.0f, 10.0f, 10.0f, -10.0f }, -14.0f,
          { { "eq2_gain", 4.0f }, { "eq3_gain", -2.5f }, { "eq5_gain", -2.5f }, { "eq7_gain", 4.0f }, { "le_sub", 3.0f },
            { "exc3_amount", 20.0f } } },
        { "vinyl", 8, { 0, 0, 0, 0, -10.0f }, -14.0f,
          { { "eq1_freq", 30.0f }, { "eq7_gain", 1.0f }, { "exc_on", 0.0f }, { "exc3_amount", 0.0f }, { "clip_on", 0.0f },
            { "clip_ceiling", 2.5f }, { "img_mono_freq", 150.0f }, { "max_release", 100.0f }, { "max_threshold", -3.3f } } },
        { "hot source", 1, {}, -8.0f,
          { { "dyn1_thresh", -10.0f }, { "dyn2_thresh", -12.0f }, { "dyn3_thresh", -18.0f }, { "clip_ceiling", 0.0f },
            { "max_threshold", -1.1f }, { "dyn2_ratio", 2.0f }, { "le_punch", 30.0f }, { "le_sustain", -15.0f },
            { "le_harm", 20.0f }, { "img3_width", 10.0f }, { "clip_soft", 15.0f } } },
        { "a source louder than the target", 9, {}, -10.0f, { { "max_threshold", 0.0f }, { "clip_ceiling", 2.5f } } },
        { "near silence", 5, {}, -65.0f,
          { { "dyn1_thresh", -60.0f }, { "dyn2_thresh", -60.0f }, { "dyn3_thresh", -60.0f }, { "max_threshold", -24.0f },
            { "dyn2_ratio", 1.3f }, { "dyn1_ratio", 1.1f } } }, // ratios snap to tenths
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        XeloMasterProcessor processor;
        analyseAt (processor, c.target, c.deviation, c.source);
        // The tolerance is narrow enough to tell the -0.12 dB gain from zero, and a ratio from its
        // neighbouring tenth.
        for (const auto& [identifier, expected] : c.expected)
            EXPECT_NEAR (value (processor, identifier), expected, 0.006f) << identifier;
    }
}

TEST (AssistantAnalysis, LeavesWhatItDoesNotUseAndHandsOver)
{
    XeloMasterProcessor processor;
    // Moves the parameters off their earlier values first, so that a kept setting can be told from
    // one the analysis has written.
    for (const auto& [identifier, v] : std::initializer_list<std::pair<const char*, float>> {
             { "eq4_freq", 700.0f }, { "eq4_q", 2.0f }, { "eq4_gain", 5.0f }, { "eq6_type", 2.0f }, { "eq8_on", 1.0f },
             { "eq3_chan", 1.0f }, { "dyn_chan", 2.0f }, { "res_on", 1.0f }, { "tape_drive", 80.0f } })
        test::setParameter (processor, identifier, v);
    // Stands in for startListening, so that the change to state 3 further down is seen as the work
    // of finishSourceAnalysis.
    processor.assistantState = 2;

    analyseAt (processor, 0, {}, -12.0f);

    const std::pair<const char*, float> kept[] = { { "eq4_freq", 700.0f }, { "eq4_q", 2.0f },   { "eq6_type", 2.0f },
                                                   { "eq3_chan", 1.0f },   { "dyn_chan", 2.0f }, { "res_on", 1.0f },
                                                   { "tape_drive", 80.0f } };
    for (const auto& [identifier, v] : kept)
        EXPECT_NEAR (value (processor, identifier), v, 0.01f) << identifier;
    // Bands 4 and 8 are neutralised, since a leftover user boost would add to the calculated
    // curve. Band 4 loses just its gain and keeps the frequency and Q set above.
    EXPECT_EQ (value (processor, "eq4_gain"), 0.0f);
    EXPECT_EQ (value (processor, "eq8_on"), 0.0f);

    EXPECT_EQ (processor.assistantState, 3);
    EXPECT_EQ (processor.assistantPass, 0);
    EXPECT_EQ (processor.assistantTicks, 0);
    EXPECT_FLOAT_EQ (processor.assistantSourceLufs, -12.0f);
    // The output must be measured afresh, because its integrated loudness would otherwise still
    // include audio from before the new settings. The request stays visible here because no block
    // is processed to serve it.
    EXPECT_EQ (processor.outputMeter.resetRequested.load(), 1);
}

TEST (AssistantAnalysis, IsOneUndoStepAndEachPassAnother)
{
    XeloMasterProcessor processor;
    auto& history = processor.history;
    // Ticks the history's own timer, which is what turns parameter changes into undo steps. The
    // first call lets the untouched state settle before it is captured as the starting point.
    auto settle = [&]
    {
        for (int t = 0; t < 3; ++t)
            history.timerCallback();
    };
    settle();
    const auto before = history.capture();

    // Puts the processor in its listening state before analyseAt, as in a real run, so that the
    // ticks further down belong to a loudness pass.
    processor.startListening (0);
    analyseAt (processor, 0, { 0, 3.0f, -2.0f, 1.0f, -3.0f }, -14.0f);
    settle();
    // The analysis writes many parameters, yet a single undo has to take them all back together.
    ASSERT_EQ (history.undoList.size(), 1u);
    const auto analysed = history.capture();

    // One pass: the threshold alone moves, as a step of its own.
    meterReads (processor.outputMeter, -10.0f, -9.0f);
    tick (processor, 100);
    ASSERT_EQ (processor.assistantState, 3);
    settle();
    EXPECT_EQ (history.undoList.size(), 2u);

    // Normalised values of skewed ranges come back within a rounding of what they were.
    auto expectState = [&] (const qv::BrennHistory::Snapshot& expected)
    {
        const auto now = history.capture();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (now[i], expected[i], 1e-6f) << processor.getParameters()[(int) i]->getName (64);
    };
    // Undoing goes backwards through the two steps: first the limiter change of the pass, which
    // leaves the analysed settings, then the whole analysis.
    history.undo();
    expectState (analysed);
    history.undo();
    expectState (before);
}

// Each pass divides the missing loudness by a slope, 0.8 at first: 4 LU short moves the limiter
// from -6.6 to -11.6 dB. Later passes take the slope from what the last move achieved, kept within
// 0.15 and 1. If those 5 dB brought 3 LU, the slope is 0.6, and the last 1 LU costs 1.67 dB more,
// rounded to -13.3. If they brought 8 LU, the slope of 1.6 is cut to 1, and 4 LU too loud moves
// the limiter back to -7.6.
TEST (AssistantPasses, ScriptedLoudness)
{
    // Peak-Time (-8 LUFS target) from a -14 LUFS source starts the limiter at -6.6 dB; each pass
    // then measures the loudness given here. Thresholds are those written at the end of each pass.
    const char* const done = "Peak-Time / Berlin done. Source -14.0 LUFS, target -8.0 LUFS. Check the Low End page and fine-tune by ear.";
    const struct
    {
        const char* name;
        float source;
        std::vector<float> measured, thresholds;
        // A pass that measures within tolerance still corrects the threshold but is not counted,
        // hence 0 in the first case and 2 in the third. A correction stopped at 0 or -24 dB is
        // counted and ends the run at once, since another pass could not go further.
        int passes;
        // Being stopped at -24 dB has a message of its own. Being stopped at 0 dB ends with the
        // normal one, even though the track stays 1 LU above its target.
        const char* message;
        const char* loudnessLine;
    } cases[] = {
        { "within tolerance at once: corrected, then done", -14.0f, { -8.16f }, { -6.8f }, 0, done,
          "Loudness: limiter threshold -6.8 dB took the track from -14.0 to -8.2 LUFS (target -8.0), peaks held under -1.0 dBTP." },
        { "measured slope, limited to 0.15 at the fourth and last pass", -14.0f, { -12.0f, -9.0f, -8.5f, -8.4f },
          { -11.6f, -13.3f, -15.0f, -17.7f }, 4, done,
          "Loudness: limiter threshold -17.7 dB took the track from -14.0 to -8.4 LUFS (target -8.0), peaks held under -1.0 dBTP." },
        { "slope limited to 1", -14.0f, { -12.0f, -4.0f, -8.1f }, { -11.6f, -7.6f, -7.7f }, 2, done,
          "Loudness: limiter threshold -7.7 dB took the track from -14.0 to -8.1 LUFS (target -8.0), peaks held under -1.0 dBTP." },
        { "correction reaches 0 dB", -7.0f, { -7.0f }, { 0.0f }, 1,
          "Peak-Time / Berlin done. Source -7.0 LUFS, target -8.0 LUFS. Check the Low End page and fine-tune by ear.",
          "Loudness: limiter threshold 0.0 dB took the track from -7.0 to -7.0 LUFS (target -8.0), peaks held under -1.0 dBTP." },
        { "out of reach", -40.0f, { -20.0f }, { -24.0f }, 1,
          "Done, but the target needs more than 24 dB of drive. Raise Input Gain or pick a quieter target.",
          "Loudness: limiter threshold -24.0 dB took the track from -40.0 to -20.0 LUFS (target -8.0), peaks held under -1.0 dBTP." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        XeloMasterProcessor processor;
        processor.startListening (0);
        analyseAt (processor, 0, {}, c.source);

        for (size_t pass = 0; pass < c.measured.size(); ++pass)
        {
            ASSERT_EQ (processor.assistantState, 3) << pass;
            meterReads (processor.outputMeter, -10.0f, c.measured[pass]);
            // A pass takes 100 counted ticks, so this stops one short, with the message and
            // counter still those of the running pass.
            tick (processor, 99);
            EXPECT_EQ (processor.assistantMessage, "Fine-tuning loudness (pass " + juce::String ((int) pass + 1) + ")...");
            EXPECT_EQ (processor.assistantTicks, 99);

            // The output goes quiet: the pass waits, whatever the input does.
            meterReads (processor.outputMeter, -60.0f, c.measured[pass]);
            meterReads (processor.inputMeter, -10.0f, c.source);
            const float progress = processor.assistantProgress;
            // Waiting changes the message alone. Counter and progress stand still, so the single
            // tick after the audio returns is the hundredth and completes the pass, no matter how
            // long the pause was.
            tick (processor, 20);
            EXPECT_EQ (processor.assistantMessage, "Waiting for audio... start playback.");
            EXPECT_EQ (processor.assistantTicks, 99);
            EXPECT_EQ (processor.assistantProgress, progress);

            meterReads (processor.outputMeter, -10.0f, c.measured[pass]);
            tick (processor, 1);
            EXPECT_NEAR (value (processor, "max_threshold"), c.thresholds[pass], 0.001f) << pass;
        }

        EXPECT_EQ (processor.assistantState, 5);
        EXPECT_FALSE (processor.isTimerRunning());
        EXPECT_EQ (processor.assistantPass, c.passes);
        EXPECT_EQ (processor.assistantProgress, 1.0f);
        EXPECT_EQ (processor.assistantMessage, c.message);
        // The loudness line is second to last because the streaming line follows it. It pairs the
        // threshold just written with the loudness last measured, so -8.16 appears as -8.2 beside
        // the new -6.8 dB.
        EXPECT_EQ (processor.assistantReport[processor.assistantReport.size() - 2], c.loudnessLine);
        // The 6.0 dB is the target of -8 measured against -14 LUFS. It does not follow the
        // measured loudness, which is why it also holds for the case that only reached -20.
        EXPECT_EQ (processor.assistantReport.getReference (processor.assistantReport.size() - 1),
                   "Streaming: services play this about 6.0 dB quieter (they aim for around -14 LUFS). Use the streaming preview to hear it.");
    }
}

TEST (AssistantPasses, StreamingLineOnlyAboveMinusTenLufs)
{
    const std::pair<int, const char*> cases[] = {
        { 2, "Streaming: services play this about 5.0 dB quieter (they aim for around -14 LUFS). Use the streaming preview to hear it." },
        { 4, nullptr },
        { 9, nullptr },
    };
    for (const auto& [target, line] : cases)
    {
        SCOPED_TRACE (target);
        XeloMasterProcessor processor;
        processor.startListening (target);
        // Source and output both sit exactly on the target, so the first pass is within tolerance
        // and one round of 100 ticks finishes the run. The last report line is then the streaming
        // line or, for targets without one, the loudness line.
        const float lufs = getTechnoProfiles()[(size_t) target].targetLufs;
        analyseAt (processor, target, {}, lufs);
        meterReads (processor.outputMeter, -10.0f, lufs);
        tick (processor, 100);
        ASSERT_EQ (processor.assistantState, 5);
        const auto& last = processor.assistantReport[processor.assistantReport.size() - 1];
        if (line != nullptr)
            EXPECT_EQ (last, line);
        else
            EXPECT_TRUE (last.startsWith ("Loudness: ")) << last;
    }
}

TEST (AssistantStates, CaptureEndsOnItsTwoHundredthTickAndClampsTheLoudness)
{
    // The stored loudness is limited to -20..-4 LUFS, so -25 becomes -20 and -2 becomes -4. The
    // value -9.34 is kept as it is and rounded to -9.3 in the message alone.
    const std::pair<float, const char*> cases[] = {
        { -25.0f, "Reference captured (-20.0 LUFS). Now play YOUR track and press Listen to match it." },
        { -2.0f, "Reference captured (-4.0 LUFS). Now play YOUR track and press Listen to match it." },
        { -9.34f, "Reference captured (-9.3 LUFS). Now play YOUR track and press Listen to match it." },
    };
    for (const auto& [measured, message] : cases)
    {
        SCOPED_TRACE (measured);
        XeloMasterProcessor processor;
        // A capture is no analysis of the user's track, so the report of an earlier run has to
        // survive it.
        processor.assistantReport.add ("from an earlier run");
        processor.startReferenceCapture();
        EXPECT_EQ (processor.assistantMessage, "Capturing reference... play the loudest part of a finished track.");
        EXPECT_EQ (processor.inputMeter.resetRequested.load(), 1);
        EXPECT_TRUE (processor.isTimerRunning());

        fillInputRing (processor);
        meterReads (processor.inputMeter, -12.0f, measured);
        tick (processor, 199);
        EXPECT_EQ (processor.assistantState, 1);
        EXPECT_EQ (processor.assistantMessage, "Capturing reference... keep the reference track playing.");
        // Progress is the share of the 200 ticks done: 199 / 200 = 0.995.
        EXPECT_NEAR (processor.assistantProgress, 0.995f, 1e-4f);

        tick (processor, 1);
        EXPECT_EQ (processor.assistantState, 5);
        EXPECT_FALSE (processor.isTimerRunning());
        EXPECT_EQ (processor.assistantMessage, message);
        EXPECT_EQ (processor.assistantProgress, 1.0f);
        EXPECT_TRUE (processor.hasReferenceCurve);
        EXPECT_TRUE (processor.hasMatchReference);
        EXPECT_EQ (processor.assistantTarget, capturedReference);
        EXPECT_FLOAT_EQ (processor.referenceLufs, juce::jlimit (-20.0f, -4.0f, measured));
        // Every counted tick adds one frame, so the frame count shows that no tick was skipped or
        // analysed twice.
        EXPECT_EQ (processor.assistantAnalyzer.frames, 200);
        EXPECT_EQ (processor.assistantReport, juce::StringArray ("from an earlier run"));

        // The levels are stored for Match EQ exactly as the analyser gives them; one capture
        // serves both the assistant's target and the match reference.
        const auto levels = bands::bandLevels (processor.assistantAnalyzer);
        EXPECT_TRUE (std::equal (levels.begin(), levels.end(), std::begin (processor.matchReference)));
        EXPECT_EQ (processor.getTargetName (capturedReference),
                   "Captured reference  " + juce::String (processor.referenceLufs, 1) + " LUFS");
    }
}

TEST (AssistantStates, ListeningToTheCapturedReferenceNeedsOne)
{
    // The choice is stored even when it is refused: the box and the saved state keep what the
    // user picked, and its description says what is missing.
    XeloMasterProcessor processor;
    // A finished state and a marker message make the refusal visible: the message changes, while
    // state, timer and meter must stay as they were.
    processor.assistantState = 5;
    processor.assistantMessage = "earlier";
    processor.startListening (capturedReference);
    EXPECT_EQ (processor.assistantTarget, capturedReference);
    EXPECT_EQ (processor.assistantState, 5);
    EXPECT_FALSE (processor.isTimerRunning());
    EXPECT_EQ (processor.inputMeter.resetRequested.load(), 0);
    EXPECT_EQ (processor.assistantMessage,
               "No reference captured yet: play a reference track and press Capture Ref first.");

    // With the flag set, the same call is accepted. The leftover progress of 0.4 shows that a new
    // run starts again from zero.
    processor.hasReferenceCurve = true;
    processor.assistantProgress = 0.4f;
    processor.startListening (capturedReference);
    EXPECT_EQ (processor.assistantState, 2);
    EXPECT_EQ (processor.assistantProgress, 0.0f);
    EXPECT_TRUE (processor.isTimerRunning());
    EXPECT_EQ (processor.inputMeter.resetRequested.load(), 1);
    EXPECT_EQ (processor.assistantMessage, "Listening to your track... keep playback running.");
    EXPECT_EQ (processor.currentTargetProfile().name, "Captured reference");
}

TEST (AssistantStates, ListeningHandsOverOnTheHundredAndSixtiethTick)
{
    XeloMasterProcessor processor;
    processor.startListening (3);
    EXPECT_EQ (processor.assistantTarget, 3);
    fillInputRing (processor);
    meterReads (processor.inputMeter, -12.0f, -13.0f);
    tick (processor, 159);
    EXPECT_EQ (processor.assistantState, 2);
    tick (processor, 1);
    EXPECT_EQ (processor.assistantState, 3);
    EXPECT_TRUE (processor.isTimerRunning());
    // Listening fills the first 0.6 of the progress bar and leaves the rest to the passes, unlike
    // a capture, which runs to 1.0.
    EXPECT_NEAR (processor.assistantProgress, 0.6f, 1e-5f);
    EXPECT_EQ (processor.assistantAnalyzer.frames, 160);
    EXPECT_TRUE (processor.assistantReport[0].contains ("a typical Melodic Techno master")) << processor.assistantReport[0];

    // The passes' progress creeps on from there, up to 0.99 at most.
    meterReads (processor.outputMeter, -10.0f, -11.0f);
    tick (processor, 99);
    EXPECT_NEAR (processor.assistantProgress, 0.6f + 99 * 0.0013f, 1e-4f);
    // One more step of 0.0013 would give 0.9903, which is held at 0.99 so that the bar does not
    // look finished before the run is. This tick also completes a pass, but the state stays 3
    // because the loudness is not there yet.
    processor.assistantProgress = 0.989f;
    tick (processor, 1);
    EXPECT_EQ (processor.assistantProgress, 0.99f);
    EXPECT_EQ (processor.assistantState, 3);
}

TEST (AssistantStates, LearningTheTrack)
{
    for (const bool withReference : { false, true })
    {
        SCOPED_TRACE (withReference);
        XeloMasterProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        bands::Levels reference {};
        reference.fill (-40.0f);
        // A single band 10 dB above a flat reference. It is filled in for both rounds, so the flag
        // alone decides whether a match curve may be made.
        reference[20] = -30.0f;
        std::copy (reference.begin(), reference.end(), std::begin (processor.matchReference));
        processor.hasMatchReference = withReference;

        processor.startTrackLearning();
        EXPECT_EQ (processor.assistantMessage, "Learning your track... keep its loudest part playing.");
        // Learning needs just the spectrum, so unlike capturing and listening it does not restart
        // the input loudness measurement.
        EXPECT_EQ (processor.inputMeter.resetRequested.load(), 0);
        fillInputRing (processor);
        meterReads (processor.inputMeter, -12.0f, -13.0f);
        tick (processor, 159);
        EXPECT_EQ (processor.assistantState, 4);
        tick (processor, 1);

        EXPECT_EQ (processor.assistantState, 5);
        EXPECT_FALSE (processor.isTimerRunning());
        EXPECT_EQ (processor.assistantProgress, 1.0f);
        EXPECT_TRUE (processor.hasMatchSource);
        const auto levels = bands::bandLevels (processor.assistantAnalyzer);
        EXPECT_TRUE (std::equal (levels.begin(), levels.end(), std::begin (processor.matchSource)));
        EXPECT_EQ (processor.assistantMessage,
                   withReference ? "Your track is learned. Switch Match EQ on and set how much of the reference's tone you want."
                                 : "Your track is learned. Now capture a reference (Capture Ref, or load a reference file).");
        // The curve is calculated as soon as source and reference are both known. With the source
        // alone it stays at zero.
        EXPECT_EQ (processor.matchCurve[20] != 0.0f, withReference);
    }
}

TEST (AssistantStates, CancelKeepsWhatWasDone)
{
    XeloMasterProcessor processor;
    processor.hasReferenceCurve = true;
    processor.referenceLufs = -9.5f;
    processor.hasMatchReference = true;
    processor.matchReference[3] = -20.0f;

    processor.startListening (0);
    analyseAt (processor, 0, { 0, 3.0f }, -14.0f);
    meterReads (processor.outputMeter, -10.0f, -12.0f);
    // Completes one pass, then the next call stops 30 ticks into the second, so the cancel arrives
    // in the middle of a measurement with one correction already applied.
    tick (processor, 100);
    ASSERT_EQ (processor.assistantPass, 1);
    tick (processor, 30);
    const auto report = processor.assistantReport;
    const float threshold = value (processor, "max_threshold");

    processor.cancelAssistant();
    EXPECT_EQ (processor.assistantState, 0);
    EXPECT_EQ (processor.assistantProgress, 0.0f);
    EXPECT_EQ (processor.assistantMessage, "Assistant cancelled.");
    EXPECT_FALSE (processor.isTimerRunning());
    // Cancelling stops the timer and clears state and progress, but rolls nothing back: the
    // report, the EQ, the corrected limiter threshold and both references remain.
    EXPECT_EQ (processor.assistantReport, report);
    EXPECT_FLOAT_EQ (value (processor, "max_threshold"), threshold);
    EXPECT_NEAR (value (processor, "eq2_gain"), -1.8f, 0.006f);
    EXPECT_TRUE (processor.hasReferenceCurve);
    EXPECT_FLOAT_EQ (processor.referenceLufs, -9.5f);
    EXPECT_TRUE (processor.hasMatchReference);
    EXPECT_EQ (processor.matchReference[3], -20.0f);

    // A tick that was already on its way does nothing.
    tick (processor, 1);
    EXPECT_EQ (processor.assistantMessage, "Assistant cancelled.");
}

// Loudness passes are left out of this table because they listen to the output meter; their
// waiting is covered by the scripted runs.
TEST (AssistantStates, SilenceHoldsEveryStateUntilAudioReturns)
{
    const struct
    {
        int state;
        std::function<void (XeloMasterProcessor&)> start;
        int ticks;
    } runs[] = {
        { 1, [] (XeloMasterProcessor& p) { p.startReferenceCapture(); }, 200 },
        { 2, [] (XeloMasterProcessor& p) { p.startListening (0); }, 160 },
        { 4, [] (XeloMasterProcessor& p) { p.startTrackLearning(); }, 160 },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.state);
        AssistantHarness harness;
        auto& processor = harness.processor;
        run.start (processor);

        // Nothing plays yet.
        for (int t = 0; t < 30; ++t)
            harness.tick();
        EXPECT_EQ (processor.assistantMessage, "Waiting for audio... start playback.");
        EXPECT_EQ (processor.assistantTicks, 0);
        EXPECT_EQ (processor.assistantProgress, 0.0f);

        // Audio for a while, then a pause long enough for the momentary loudness to fall away.
        int heard = 0;
        // Counts the ticks that did not end in waiting, judged by the message alone, which gives
        // an independent figure to hold against the processor's own counter.
        auto tickCounting = [&]
        {
            harness.tick();
            if (processor.assistantMessage != "Waiting for audio... start playback.")
                ++heard;
        };
        harness.material = test::pinkNoise (48000, 0.5f);
        for (int t = 0; t < 40; ++t)
            tickCounting();
        // Momentary loudness covers a short window, so the first silent ticks may still count as
        // audio. The ten ticks let it drain before the counter is noted.
        harness.material = {};
        for (int t = 0; t < 10; ++t)
            tickCounting();
        const int counted = processor.assistantTicks;
        const float progress = processor.assistantProgress;
        EXPECT_EQ (counted, heard);
        // Of the 40 ticks with audio, a few may pass before the meter rises, so the exact number
        // is left open.
        EXPECT_GT (counted, 35);
        for (int t = 0; t < 40; ++t)
            tickCounting();
        EXPECT_EQ (processor.assistantTicks, counted);
        EXPECT_EQ (processor.assistantProgress, progress);
        EXPECT_EQ (processor.assistantState, run.state);
        EXPECT_EQ (processor.assistantMessage, "Waiting for audio... start playback.");

        // Back: it goes on where it stopped and ends on the tick that completes its count.
        harness.material = test::pinkNoise (48000, 0.5f);
        // The margin of 5 ends the loop if the state should outlast its count, so the test fails
        // instead of going on.
        while (processor.assistantState == run.state && heard < run.ticks + 5)
            tickCounting();
        // Checks for leaving the state, not for state 5, because listening goes on to the loudness
        // passes while the other two finish.
        EXPECT_NE (processor.assistantState, run.state);
        EXPECT_EQ (heard, run.ticks);
    }
}

