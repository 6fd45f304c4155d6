/*
 * Pins the factory presets in two forms: the identifier/value pairs stored in the table, and the
 * values the parameter tree holds after a preset is selected as a program. The earlier tests read
 * the table directly and check names, counts, ranges, pair order and computed values. The last two
 * send presets through the processor's program change and read the tree back. The two forms can
 * differ, because the tree keeps values on each parameter's step while the table keeps them as
 * computed. Presets are passed around as references into the table, so the helpers depend on it
 * being one lasting object.
 */
#include "ParameterHost.h"

#include "params/ParameterIds.h"
#include "params/Presets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using Pairs = std::vector<std::pair<juce::String, float>>;

// Returns the first preset whose name matches exactly, or nullptr if none does. The pointer refers
// to the table entry itself, which is what applyProgram needs to work out an index.
const xelo::Preset* findPreset (const juce::String& name)
{
    // Iterating by reference matters: with a copy, the returned address would be that of a loop
    // variable that is gone after the return.
    for (const auto& p : xelo::getFactoryPresets())
        if (p.name == name)
            return &p;
    return nullptr;
}

// The two gains stand apart from presets: no preset may name them, and a program change has to
// leave them as they were.
bool isGain (const juce::String& identifier)
{
    return identifier == xelo::id::inputGain || identifier == xelo::id::outputGain;
}

// Applies a preset through the processor's own program change.
void applyProgram (xelo::XeloMasterProcessor& processor, const xelo::Preset& preset)
{
    // The program number is the preset's position in the table, found by pointer subtraction. The
    // argument must therefore be an element of this very table, since a copied Preset would give a
    // meaningless index. The first entry gives 0, and program numbers are taken to follow table
    // order.
    const auto& presets = xelo::getFactoryPresets();
    processor.setCurrentProgram ((int) (&preset - presets.data()));
}

// What the tree really holds, after the round trip through the normalised range.
float valueIn (xelo::XeloMasterProcessor& processor, const juce::String& identifier)
{
    // getRawParameterValue yields an atomic holding the value in real units, not 0 to 1, so the
    // result compares directly with preset values. The identifier has to exist in the tree.
    return processor.parameters.getRawParameterValue (identifier)->load();
}

// Takes the value in real units. setValueNotifyingHost expects a normalised value, hence the
// conversion through the parameter's own range first.
void setIn (xelo::XeloMasterProcessor& processor, const juce::String& identifier, float value)
{
    auto* p = processor.parameters.getParameter (identifier);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void expectNear (float actual, float expected)
{
    // The tolerance has a fixed part for values near zero and a part that grows with size, because
    // float error does too. An expected 0 allows 0.00001, while an expected 12000 allows about
    // 0.12.
    EXPECT_NEAR (actual, expected, 1.0e-5f + 1.0e-5f * std::abs (expected));
}

// Compares the stored pairs one by one, so order counts as well as content: two swapped pairs fail
// at both positions. A failed ASSERT leaves only this helper, and the calling test goes on to its
// next preset.
void expectPairs (const juce::String& name, const Pairs& expected)
{
    SCOPED_TRACE (name);
    const auto* preset = findPreset (name);
    ASSERT_NE (preset, nullptr);
    // Must come before the loop, which indexes both lists by the expected size.
    ASSERT_EQ (preset->values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (preset->values[i].first, expected[i].first) << "pair " << i;
        // Allows only a few float rounding units, so a value that had been moved to a parameter
        // step would normally show up here.
        EXPECT_FLOAT_EQ (preset->values[i].second, expected[i].second) << expected[i].first;
    }
}
}

TEST (FactoryPresets, NamesCategoriesAndPairCounts)
{
    const auto& presets = xelo::getFactoryPresets();
    // Repeated calls must return the same object. applyProgram subtracts the address from one call
    // from a pointer obtained through another, which works only within a single array.
    EXPECT_EQ (&presets, &xelo::getFactoryPresets());
    // Fatal on purpose: the loop below runs over presets.size() but also indexes the expected
    // table, which has 29 rows.
    ASSERT_EQ (presets.size(), 29u);

    // Row order is part of the check, because the position in the table doubles as the program
    // number.
    struct Expected { const char* name; const char* category; size_t pairs; };
    const Expected expected[] {
        { "Default", "", 0 },
        { "Peak-Time / Berlin", "Techno targets", 42 },
        { "Hard / Industrial", "Techno targets", 42 },
        { "Hypnotic / Raw Groove", "Techno targets", 38 },
        { "Melodic Techno", "Techno targets", 42 },
        { "Minimal", "Techno targets", 42 },
        { "Dub Techno", "Techno targets", 34 },
        { "Acid Techno", "Techno targets", 38 },
        { "Detroit / Machine Funk", "Techno targets", 42 },
        { "Vinyl Pre-Master", "Techno targets", 34 },
        { "Streaming Version", "Techno targets", 42 },
        { "Kick Punch Only", "Fixes", 6 },
        { "Club Low-End Fix (mono + tight)", "Fixes", 13 },
        { "Clip + Limit (loud, transparent)", "Fixes", 9 },
        { "Transparent Limiter Only", "Fixes", 7 },
        { "Studio (clean reference)", "Where it plays", 46 },
        { "Club (big system)", "Where it plays", 69 },
        { "Festival (outdoor, loudest)", "Where it plays", 70 },
        { "Radio (broadcast, small speakers)", "Where it plays", 61 },
        { "Stereo (home hi-fi, headphones)", "Where it plays", 63 },
        { "Hypnotic Techno", "Genre", 63 },
        { "Dark Techno", "Genre", 63 },
        { "Minimal Techno", "Genre", 58 },
        { "Raw Techno", "Genre", 70 },
        { "Peak Time Techno", "Genre", 74 },
        { "Hard Techno", "Genre", 74 },
        { "Dark Driving Techno", "Genre", 70 },
        { "Groove Techno", "Genre", 71 },
        { "Deep Techno", "Genre", 59 },
    };
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (presets[i].name, expected[i].name);
        EXPECT_EQ (presets[i].category, expected[i].category);
        EXPECT_EQ (presets[i].values.size(), expected[i].pairs);
    }
}

// Checks the raw stored values against the real parameter ranges, ends included. Being on a
// parameter's step is not required here, since the tree does that snapping when a preset is
// applied.
TEST (FactoryPresets, EveryPairNamesAParameterOnceAndFitsItsRange)
{
    ParameterHost host;
    for (const auto& preset : xelo::getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Made afresh for each preset, so an identifier may recur across presets but not within
        // one.
        std::set<juce::String> seen;
        for (const auto& [identifier, value] : preset.values)
        {
            // insert reports false in its second member when the identifier is already there,
            // which exposes a duplicate.
            EXPECT_TRUE (seen.insert (identifier).second) << identifier << " twice";
            EXPECT_FALSE (isGain (identifier));
            auto* p = host.tree.getParameter (identifier);
            // An unknown identifier ends the whole test, as the range is read through this pointer
            // next.
            ASSERT_NE (p, nullptr) << identifier;
            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start) << identifier;
            EXPECT_LE (value, range.end) << identifier;
        }
    }
}

TEST (FactoryPresets, FixesInTheirOwnOrder)
{
    using namespace xelo;
    expectPairs ("Kick Punch Only", { { id::eqOn, 0 }, { id::leOn, 1 }, { id::lePunch, 40 }, { id::leSustain, -20 },
                                      { id::maxOn, 1 }, { id::maxThreshold, 0 } });
    expectPairs ("Club Low-End Fix (mono + tight)",
                 { { id::eqOn, 1 }, { "eq1_on", 1 }, { "eq1_freq", 25 }, { "eq3_gain", -1.5f }, { "eq3_freq", 220 },
                   { id::leOn, 1 }, { id::lePunch, 15 }, { id::leSustain, -25 }, { id::imgOn, 1 },
                   { id::imgMonoOn, 1 }, { id::imgMonoFreq, 130 }, { id::maxOn, 1 }, { id::maxThreshold, -2 } });
    expectPairs ("Clip + Limit (loud, transparent)",
                 { { id::eqOn, 0 }, { id::clipOn, 1 }, { id::clipDrive, 0 }, { id::clipCeiling, 0.5f },
                   { id::clipSoft, 25 }, { id::maxOn, 1 }, { id::maxThreshold, -5 }, { id::maxCeiling, -1 },
                   { id::maxRelease, 60 } });
    expectPairs ("Transparent Limiter Only",
                 { { id::eqOn, 0 }, { id::maxOn, 1 }, { id::maxThreshold, -3 }, { id::maxCeiling, -1 },
                   { id::maxRelease, 200 }, { id::maxMode, 0 }, { id::maxTruePeak, 1 } });
}

// One preset of each derived group with every optional block present.
TEST (FactoryPresets, DerivedPresetsWithEveryBlock)
{
    // Names 42 pairs, matching the count table. It leaves out dyn1_gain, le_sub and max_mode, so
    // after a program change those come from the parameter defaults; the last test expects 0 for
    // each.
    expectPairs ("Peak-Time / Berlin",
                 { { "eq_on", 1 }, { "eq1_on", 1 }, { "eq1_freq", 22 }, { "eq7_gain", 0.5f },
                   { "le_on", 1 }, { "le_freq", 120 }, { "le_punch", 20 }, { "le_sustain", -10 }, { "le_harm", 10 },
                   { "dyn_on", 1 }, { "dyn_knee", 10 }, { "dyn_xover1", 150 },
                   { "dyn1_thresh", -18 }, { "dyn1_ratio", 1.5f }, { "dyn1_attack", 40 }, { "dyn1_release", 200 },
                   { "dyn2_thresh", -20 }, { "dyn2_ratio", 1.5f }, { "dyn2_attack", 20 }, { "dyn2_release", 120 },
                   { "dyn3_thresh", -26 }, { "dyn3_ratio", 1.5f }, { "dyn3_attack", 20 }, { "dyn3_release", 120 },
                   { "exc_on", 1 }, { "exc1_amount", 0 }, { "exc3_amount", 10 }, { "exc3_mode", 0 },
                   { "img_on", 1 }, { "img_mono_on", 1 }, { "img_mono_freq", 120 }, { "img2_width", 5 },
                   { "img3_width", 10 },
                   { "clip_on", 1 }, { "clip_drive", 0 }, { "clip_soft", 30 }, { "clip_ceiling", 1 },
                   { "max_on", 1 }, { "max_threshold", -8 }, { "max_ceiling", -1 }, { "max_truepeak", 1 },
                   { "max_release", 60 } });

    // The 74 pairs here go beyond the 42 above with the res, tr, vc and tape blocks, more eq
    // entries, the three dyn gains, le_sub and max_mode. The additions sit inside the sequence,
    // not at its end, so an order slip in the middle is caught too.
    expectPairs ("Peak Time Techno",
                 { { "eq_on", 1 }, { "eq1_on", 1 }, { "eq1_freq", 26 }, { "eq2_gain", 0.5f }, { "eq3_gain", -1 },
                   { "eq5_gain", 0 }, { "eq7_gain", 0.5f },
                   { "eq5_dyn", 1 }, { "eq5_thresh", -34 }, { "eq5_range", -2 },
                   { "res_on", 1 }, { "res_amount", 30 }, { "res_lo", 1500 }, { "res_hi", 12000 },
                   { "le_on", 1 }, { "le_freq", 120 }, { "le_punch", 20 }, { "le_sustain", -10 }, { "le_sub", 0 },
                   { "le_harm", 10 },
                   { "tr_on", 1 }, { "tr1_attack", 10 }, { "tr2_attack", 0 }, { "tr3_attack", 0 },
                   { "dyn_on", 1 }, { "dyn_knee", 10 }, { "dyn_xover1", 150 },
                   { "dyn1_thresh", -18 }, { "dyn1_ratio", 1.5f }, { "dyn1_attack", 40 }, { "dyn1_release", 200 },
                   { "dyn1_gain", 1 },
                   { "dyn2_thresh", -20 }, { "dyn2_ratio", 1.5f }, { "dyn2_attack", 20 }, { "dyn2_release", 120 },
                   { "dyn2_gain", 1 },
                   { "dyn3_thresh", -26 }, { "dyn3_ratio", 1.5f }, { "dyn3_attack", 20 }, { "dyn3_release", 120 },
                   { "dyn3_gain", 1 },
                   { "vc_on", 1 }, { "vc_mode", 0 }, { "vc_thresh", -20 }, { "vc_ratio", 2 }, { "vc_attack", 30 },
                   { "vc_release", 250 }, { "vc_hpf", 110 }, { "vc_makeup", 1.5f },
                   { "tape_on", 1 }, { "tape_drive", 15 }, { "tape_speed", 2 }, { "tape_bump", 40 },
                   { "tape_high", 20 },
                   { "exc_on", 1 }, { "exc1_amount", 0 }, { "exc3_amount", 10 }, { "exc3_mode", 0 },
                   { "img_on", 1 }, { "img_mono_on", 1 }, { "img_mono_freq", 120 }, { "img2_width", 5 },
                   { "img3_width", 10 },
                   { "clip_on", 1 }, { "clip_drive", 0 }, { "clip_soft", 30 }, { "clip_ceiling", 1 },
                   { "max_on", 1 }, { "max_threshold", -8 }, { "max_ceiling", -1 }, { "max_truepeak", 1 },
                   { "max_mode", 1 }, { "max_release", 60 } });
}

TEST (FactoryPresets, UnsnappedFormulaResults)
{
    // Looks up one stored value. A missing identifier is recorded as a failure and 0 is returned,
    // so the remaining checks still run; ASSERT macros would not compile here because they return
    // void. The preset name has to be one that findPreset knows.
    const auto valueOf = [] (const char* preset, const char* identifier)
    {
        for (const auto& [id, value] : findPreset (preset)->values)
            if (id == identifier)
                return value;
        ADD_FAILURE() << preset << " lacks " << identifier;
        return 0.0f;
    };
    // Stored as computed, not rounded to the parameter's step.
    EXPECT_NEAR (valueOf ("Stereo (home hi-fi, headphones)", "vc_makeup"), 0.5f * (1.0f - 1.0f / 1.8f) * 4.0f + 1.5f,
                 1.0e-6f);
    // The 0.000001 tolerance leaves room for rounding in the computation but not for snapping. The
    // makeup value above works out as 0.5 * 0.4444 * 4 + 1.5 = 2.3889, and a snapped 2.4 would
    // miss by about 0.011.
    EXPECT_NEAR (valueOf ("Studio (clean reference)", "dyn1_gain"), 0.4f, 1.0e-6f);
    EXPECT_FLOAT_EQ (valueOf ("Festival (outdoor, loudest)", "clip_ceiling"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf ("Streaming Version", "clip_ceiling"), 2.5f);
}

// Every preset applied as a program change: the tree holds each pair's value on
// its parameter's step, everything unnamed at its default, the gains untouched.
TEST (FactoryPresets, AppliedToTheTree)
{
    // One processor serves all presets in turn, so a value left over from the previous preset
    // shows up as a mismatch on any parameter the next one doesn't name.
    xelo::XeloMasterProcessor processor;
    // The gains are set once, before the loop, and never again, so the checks after each preset
    // prove that no program change so far has moved them.
    setIn (processor, xelo::id::inputGain, 3.0f);
    setIn (processor, xelo::id::outputGain, -2.0f);

    for (const auto& preset : xelo::getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        applyProgram (processor, preset);

        // A map gives lookup by identifier while walking the processor's parameters. It would
        // silently keep only the first of two equal identifiers, which is why uniqueness has its
        // own test above.
        std::map<juce::String, float> named (preset.values.begin(), preset.values.end());
        // Walks every parameter of the processor rather than the preset's pairs, as otherwise the
        // unnamed ones would go unchecked.
        for (auto* p : processor.getParameters())
        {
            // The identifier, range and default conversion used below belong to
            // RangedAudioParameter, not to the base type that getParameters hands out.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto& identifier = ranged->paramID;
            SCOPED_TRACE (identifier);
            if (isGain (identifier))
                continue;
            const auto it = named.find (identifier);
            // A named value is expected on the parameter's step, so a stored 1.25 with a 0.1 step
            // becomes 1.3. An unnamed one is expected at its default, which JUCE reports
            // normalised and which therefore needs converting back to real units.
            const float expected = it != named.end() ? ranged->getNormalisableRange().snapToLegalValue (it->second)
                                                     : ranged->convertFrom0to1 (ranged->getDefaultValue());
            expectNear (valueIn (processor, identifier), expected);
        }
        expectNear (valueIn (processor, xelo::id::inputGain), 3.0f);
        expectNear (valueIn (processor, xelo::id::outputGain), -2.0f);
    }
}

TEST (FactoryPresets, ValuesAsTheTreeHoldsThem)
{
    // Values are written out as literals in real units. The test above derives its expectations
    // from the live ranges and defaults, so it would follow a change to either; these rows would
    // not.
    struct Case { const char* preset; const char* identifier; float value; };
    // The "Default" preset has no pairs, so its rows pin plain parameter defaults: eq_on and
    // clip_ceiling both 1. Other rows mix named values with ones the preset leaves to the
    // defaults.
    const Case cases[] {
        { "Default", "eq_on", 1 },
        { "Default", "clip_ceiling", 1 },
        { "Vinyl Pre-Master", "eq1_freq", 30 },
        { "Vinyl Pre-Master", "eq7_gain", -0.5f },
        { "Vinyl Pre-Master", "exc_on", 0 },
        { "Vinyl Pre-Master", "clip_on", 0 },
        { "Vinyl Pre-Master", "max_threshold", -5 },
        { "Vinyl Pre-Master", "max_release", 100 },
        { "Vinyl Pre-Master", "img_mono_freq", 150 },
        { "Peak-Time / Berlin", "clip_ceiling", 1 },
        { "Peak-Time / Berlin", "max_threshold", -8 },
        { "Peak-Time / Berlin", "max_release", 60 },
        { "Peak-Time / Berlin", "dyn1_gain", 0 },
        { "Peak-Time / Berlin", "le_sub", 0 },
        { "Peak-Time / Berlin", "max_mode", 0 },
        { "Hypnotic / Raw Groove", "max_release", 60 },
        { "Hypnotic / Raw Groove", "exc_on", 0 },
        { "Minimal", "max_release", 100 },
        { "Dub Techno", "clip_on", 0 },
        { "Dub Techno", "dyn_on", 1 },
        { "Dub Techno", "dyn2_ratio", 1.3f }, // 1.25 on a 0.1 step
        { "Streaming Version", "clip_ceiling", 2.5f },
        { "Streaming Version", "max_threshold", -2 },
        { "Streaming Version", "max_release", 100 },
        { "Club Low-End Fix (mono + tight)", "eq3_freq", 220 },
        { "Club Low-End Fix (mono + tight)", "eq3_type", 0 },
        { "Club Low-End Fix (mono + tight)", "eq1_type", 3 },
        { "Clip + Limit (loud, transparent)", "clip_ceiling", 0.5f },
        { "Studio (clean reference)", "dyn_on", 1 },
        { "Studio (clean reference)", "dyn1_ratio", 1.2f },
        { "Studio (clean reference)", "dyn3_gain", 0.4f },
        { "Studio (clean reference)", "max_threshold", -4 },
        { "Studio (clean reference)", "max_mode", 3 },
        { "Studio (clean reference)", "eq5_dyn", 0 },
        { "Studio (clean reference)", "tr_on", 0 },
        { "Studio (clean reference)", "vc_on", 0 },
        { "Studio (clean reference)", "tape_on", 0 },
        { "Studio (clean reference)", "exc_on", 0 },
        { "Studio (clean reference)", "clip_on", 0 },
        { "Festival (outdoor, loudest)", "max_threshold", -9 },
        { "Festival (outdoor, loudest)", "clip_ceiling", 0 },
        { "Festival (outdoor, loudest)", "vc_makeup", 1.8f },
        { "Festival (outdoor, loudest)", "vc_attack", 30 },
        { "Festival (outdoor, loudest)", "vc_release", 250 },
        { "Festival (outdoor, loudest)", "dyn2_gain", 1.4f },
        { "Festival (outdoor, loudest)", "tape_speed", 2 },
        { "Radio (broadcast, small speakers)", "max_ceiling", -1.5f },
        { "Radio (broadcast, small speakers)", "img2_width", -10 },
        { "Stereo (home hi-fi, headphones)", "vc_attack", 15 },
        { "Stereo (home hi-fi, headphones)", "vc_release", 500 },
        { "Stereo (home hi-fi, headphones)", "vc_makeup", 2.4f }, // 2.389 on a 0.1 step
        { "Dark Techno", "tape_speed", 0 },
        { "Minimal Techno", "vc_on", 0 },
        { "Minimal Techno", "tr3_attack", 20 },
        { "Groove Techno", "vc_mode", 2 },
        { "Groove Techno", "vc_attack", 15 },
        { "Groove Techno", "vc_release", 250 },
        { "Deep Techno", "max_threshold", -5.5f },
        { "Deep Techno", "le_sub", 1 },
    };

    xelo::XeloMasterProcessor processor;
    // Each row selects its own program before reading, so rows need not be grouped by preset.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + c.identifier);
        const auto* preset = findPreset (c.preset);
        // A misspelled preset name stops the test here, before the pointer is dereferenced.
        ASSERT_NE (preset, nullptr);
        applyProgram (processor, *preset);
        // The tolerance is far smaller than a 0.1 step, so an unsnapped 1.25 can't pass for the
        // expected 1.3.
        expectNear (valueIn (processor, c.identifier), c.value);
    }
}
