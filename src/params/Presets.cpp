/*
 * Builds the list of factory presets, each a name, a category and pairs of parameter identifier
 * and value in the parameter's own unit. One source is the profiles of the assistant, another the
 * table of styles below, and a few presets are written out by hand. Two converters turn a profile
 * or a style into pairs, sharing helpers for dynamics, exciter, imager and clipper as well as the
 * formulas for limiter threshold and clip ceiling. The list is built on the first request and then
 * kept, so callers read the same vector.
 */
#include "params/Presets.h"

#include "assistant/TechnoProfiles.h"
#include "params/ParameterIds.h"

#include <algorithm>

namespace xelo
{
namespace
{
// One row of the style table, written as goals for a sound rather than as parameters;
// presetFromStyle does the translation. The rows are initialised by position, so adding or moving
// a field means changing every row in the same way.
struct Style
{
    const char* name;
    const char* category;
    // Only sets the limiter's threshold through a fixed formula; no loudness is measured here.
    float targetLufs;
    // Used for the limiter's ceiling and also as the reference for the clipper's ceiling.
    float ceilingDb;
    float lowCutHz;
    // This gain and the next three go to the EQ bands with index 1, 2, 4 and 6. Just the gains are
    // written, so the frequencies of these bands are not part of a style.
    float lowShelfDb;
    float lowMidDb;
    float presenceDb;
    float airDb;
    float presenceDynRange; // 0 leaves band 5 static
    float resonanceAmount;  // 0 or less leaves the resonance module out
    float lowEndPunch;
    float lowEndSustain;
    float lowEndSub;
    float lowEndHarmonics;
    float transientAttack[3]; // all 0 leaves the transient shaper out
    float dynamicsRatio;      // 1 or less leaves the multiband dynamics out
    int vintageMode;          // -1 leaves the vintage compressor out
    float vintageThreshold;
    float vintageRatio;
    float tapeDrive; // 0 or less leaves the tape out
    // An index into the list of tape speeds, written only when the tape is in use.
    int tapeSpeed;
    float tapeHigh;
    float exciterAmount; // 0 or less leaves the exciter out
    float monoBelowHz;
    float midWidth;
    float highWidth;
    // Not a drive in dB: it lowers the clipper's ceiling, while the drive itself is written as 0.
    float clipAmount; // 0 or less leaves the clipper out
    float clipSoftness;
    // An index into the list of maximizer modes; reordering that list would change the sound of
    // the styles.
    int maximizerMode;
    float maximizerRelease;
};

// clang-format off
const Style styles[] {
    { "Studio (clean reference)", "Where it plays", -12.0f, -1.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f,
      5.0f, 0.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f }, 1.2f, -1, 0.0f, 2.0f,
      0.0f, 1, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 50.0f, 3, 150.0f },
    { "Club (big system)", "Where it plays", -8.0f, -1.0f, 28.0f, 0.5f, -1.0f, 0.0f, -0.5f, -2.0f, 35.0f,
      20.0f, -15.0f, 0.0f, 10.0f, { 10.0f, 0.0f, 0.0f }, 1.5f, 0, -20.0f, 2.0f,
      0.0f, 1, 0.0f, 5.0f, 130.0f, 5.0f, 10.0f, 2.0f, 30.0f, 1, 60.0f },
    { "Festival (outdoor, loudest)", "Where it plays", -7.0f, -1.0f, 32.0f, 0.0f, -1.5f, 0.5f, -1.0f, -3.0f, 45.0f,
      30.0f, -25.0f, 0.0f, 15.0f, { 20.0f, 10.0f, 0.0f }, 1.7f, 0, -20.0f, 2.5f,
      20.0f, 2, 30.0f, 0.0f, 150.0f, 0.0f, 5.0f, 3.0f, 20.0f, 2, 50.0f },
    { "Radio (broadcast, small speakers)", "Where it plays", -12.0f, -1.5f, 35.0f, -1.0f, -1.0f, 1.0f, 0.5f, -2.0f, 30.0f,
      10.0f, -10.0f, -1.0f, 35.0f, { 0.0f, 0.0f, 0.0f }, 1.6f, 0, -22.0f, 2.5f,
      0.0f, 1, 0.0f, 8.0f, 150.0f, -10.0f, 0.0f, 0.0f, 50.0f, 4, 120.0f },
    { "Stereo (home hi-fi, headphones)", "Where it plays", -11.0f, -1.0f, 22.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 20.0f,
      5.0f, 5.0f, 0.5f, 5.0f, { 0.0f, 0.0f, 0.0f }, 1.3f, 1, -18.0f, 1.8f,
      20.0f, 2, 20.0f, 10.0f, 90.0f, 15.0f, 30.0f, 0.0f, 50.0f, 3, 150.0f },
    { "Hypnotic Techno", "Genre", -9.0f, -1.0f, 24.0f, 0.5f, -0.5f, 0.0f, -0.5f, 0.0f, 25.0f,
      15.0f, 0.0f, 0.0f, 5.0f, { 0.0f, 0.0f, 0.0f }, 1.4f, 1, -18.0f, 2.0f,
      25.0f, 1, 40.0f, 0.0f, 120.0f, 5.0f, 12.0f, 1.5f, 40.0f, 4, 140.0f },
    { "Dark Techno", "Genre", -8.5f, -1.0f, 24.0f, 1.0f, -0.5f, -0.5f, -1.5f, 0.0f, 30.0f,
      15.0f, 5.0f, 0.5f, 15.0f, { 0.0f, 0.0f, 0.0f }, 1.5f, 0, -20.0f, 2.0f,
      40.0f, 0, 60.0f, 0.0f, 120.0f, 0.0f, 5.0f, 1.5f, 35.0f, 0, 90.0f },
    { "Minimal Techno", "Genre", -10.0f, -1.0f, 24.0f, 0.0f, -1.0f, 0.0f, 0.5f, 0.0f, 20.0f,
      25.0f, -20.0f, 0.0f, 5.0f, { 10.0f, 10.0f, 20.0f }, 1.3f, -1, 0.0f, 2.0f,
      0.0f, 1, 0.0f, 8.0f, 120.0f, 5.0f, 10.0f, 1.0f, 50.0f, 3, 120.0f },
    { "Raw Techno", "Genre", -8.0f, -1.0f, 26.0f, 0.5f, 0.0f, 1.0f, 0.0f, -2.0f, 30.0f,
      20.0f, -5.0f, 0.0f, 20.0f, { 10.0f, 10.0f, 0.0f }, 1.6f, 0, -20.0f, 3.0f,
      60.0f, 1, 30.0f, 0.0f, 120.0f, 0.0f, 8.0f, 2.5f, 15.0f, 5, 60.0f },
    { "Peak Time Techno", "Genre", -8.0f, -1.0f, 26.0f, 0.5f, -1.0f, 0.0f, 0.5f, -2.0f, 30.0f,
      20.0f, -10.0f, 0.0f, 10.0f, { 10.0f, 0.0f, 0.0f }, 1.5f, 0, -20.0f, 2.0f,
      15.0f, 2, 20.0f, 10.0f, 120.0f, 5.0f, 10.0f, 2.0f, 30.0f, 1, 60.0f },
    { "Hard Techno", "Genre", -7.0f, -1.0f, 30.0f, 0.0f, -1.0f, 0.5f, 0.0f, -3.0f, 40.0f,
      30.0f, -15.0f, 0.0f, 20.0f, { 15.0f, 10.0f, 0.0f }, 2.0f, 0, -22.0f, 3.0f,
      30.0f, 1, 30.0f, 10.0f, 130.0f, 0.0f, 10.0f, 3.0f, 15.0f, 2, 50.0f },
    { "Dark Driving Techno", "Genre", -8.0f, -1.0f, 26.0f, 1.0f, -1.0f, 0.0f, -1.0f, -2.0f, 30.0f,
      25.0f, -5.0f, 0.5f, 15.0f, { 15.0f, 5.0f, 0.0f }, 1.6f, 0, -20.0f, 2.5f,
      45.0f, 0, 50.0f, 0.0f, 125.0f, 0.0f, 8.0f, 2.0f, 25.0f, 1, 70.0f },
    { "Groove Techno", "Genre", -9.5f, -1.0f, 24.0f, 0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 20.0f,
      10.0f, 0.0f, 0.0f, 10.0f, { 5.0f, 15.0f, 10.0f }, 1.3f, 2, -18.0f, 1.8f,
      20.0f, 1, 30.0f, 5.0f, 115.0f, 8.0f, 15.0f, 1.0f, 45.0f, 3, 110.0f },
    { "Deep Techno", "Genre", -10.5f, -1.0f, 22.0f, 1.0f, 0.0f, -0.5f, -0.5f, 0.0f, 20.0f,
      5.0f, 10.0f, 1.0f, 5.0f, { 0.0f, 0.0f, 0.0f }, 1.3f, 1, -18.0f, 1.8f,
      30.0f, 1, 45.0f, 0.0f, 100.0f, 10.0f, 20.0f, 0.0f, 60.0f, 4, 160.0f },
};
// clang-format on

// -8 LUFS gives -8 dB, -12 gives -4; -16 or quieter gives 0, and it never goes below -20.
float thresholdForTarget (float targetLufs) { return -std::clamp (targetLufs + 16.0f, 0.0f, 20.0f); }

// The harder the clipper works, the lower its ceiling, relative to the limiter's.
float clipCeilingFor (float clipAmount, float ceilingDb)
{
    // With a limiter ceiling of -1, an amount of 2 gives 2 - 1 = 1 dB and an amount of 3 gives 1 -
    // 1 = 0 dB. Amounts above 3 go no lower, and those below 0.5 stay at 3.5 above the limiter.
    // The outer limit of 3 is the top of the clip ceiling's range and matters once the limiter's
    // ceiling is above -0.5.
    return std::min (std::clamp (4.0f - clipAmount, 1.0f, 3.5f) + ceilingDb, 3.0f);
}

using Pairs = std::vector<std::pair<juce::String, float>>;

// Switches the multiband dynamics on with one ratio for the three bands but separate thresholds
// and times. The pairs are appended to the list of the preset under construction, so its type has
// to match that of the preset's values.
void addDynamics (Pairs& v, float ratio, bool withMakeup)
{
    struct BandSettings { float thresh, attack, release; };
    // The low band has the slowest attack and release; the high band has the lowest threshold.
    const BandSettings bands[3] { { -18.0f, 40.0f, 200.0f }, { -20.0f, 20.0f, 120.0f }, { -26.0f, 20.0f, 120.0f } };
    // Gives 2 dB for each whole step of ratio above 1: a ratio of 1.5 adds 1 dB, a ratio of 2 adds
    // 2 dB. It depends on the ratio alone, not on the thresholds.
    const float makeup = (ratio - 1.0f) * 2.0f;

    v.push_back ({ id::dynOn, 1.0f });
    v.push_back ({ id::dynKnee, 10.0f });
    v.push_back ({ id::dynX1, 150.0f });
    for (int b = 0; b < 3; ++b)
    {
        v.push_back ({ id::dyn (b, "thresh"), bands[b].thresh });
        v.push_back ({ id::dyn (b, "ratio"), ratio });
        v.push_back ({ id::dyn (b, "attack"), bands[b].attack });
        v.push_back ({ id::dyn (b, "release"), bands[b].release });
        // Without makeup the pair is left out altogether, which is not the same as writing a gain
        // of 0.
        if (withMakeup)
            v.push_back ({ id::dyn (b, "gain"), makeup });
    }
}

// Puts the given amount on the third band and writes 0 for the first. The second band gets no
// pair. Callers check for an amount above 0 first, because this also switches the module on.
void addExciter (Pairs& v, float amount)
{
    v.push_back ({ id::excOn, 1.0f });
    v.push_back ({ id::exc (0, "amount"), 0.0f });
    v.push_back ({ id::exc (2, "amount"), amount });
    v.push_back ({ id::exc (2, "mode"), 0.0f });
}

// Always switches on the mono bass together with the imager, so each preset that uses this helper
// needs a valid mono frequency, from 40 to 400 Hz.
void addImager (Pairs& v, float monoBelowHz, float midWidth, float highWidth)
{
    v.push_back ({ id::imgOn, 1.0f });
    v.push_back ({ id::imgMonoOn, 1.0f });
    v.push_back ({ id::imgMonoFreq, monoBelowHz });
    // Widths are set for the second and third bands; the first gets no pair.
    v.push_back ({ "img2_width", midWidth });
    v.push_back ({ "img3_width", highWidth });
}

// Expresses how hard the clipper works through its ceiling instead of its drive, so a larger
// amount does not raise the level going in. Callers skip it when the amount is 0 or less, since it
// also switches the clipper on.
void addClipper (Pairs& v, float amount, float softness, float ceilingDb)
{
    v.push_back ({ id::clipOn, 1.0f });
    v.push_back ({ id::clipDrive, 0.0f });
    v.push_back ({ id::clipSoft, softness });
    v.push_back ({ id::clipCeiling, clipCeilingFor (amount, ceilingDb) });
}

// Translates one assistant profile. Low end, dynamics and imager are written for each profile,
// while exciter and clipper depend on their amounts. The limiter's mode gets no pair here, unlike
// in presetFromStyle.
Preset presetFromProfile (const TechnoProfile& p)
{
    Preset preset { p.name, {}, "Techno targets" };
    auto& v = preset.values;

    v.push_back ({ id::eqOn, 1.0f });
    v.push_back ({ id::eq (0, "on"), 1.0f });
    // A vinyl profile starts its low cut higher and takes 0.5 dB off band index 6 instead of
    // adding 0.5 dB.
    v.push_back ({ id::eq (0, "freq"), p.vinyl ? 30.0f : 22.0f });
    v.push_back ({ id::eq (6, "gain"), p.vinyl ? -0.5f : 0.5f });

    v.push_back ({ id::leOn, 1.0f });
    v.push_back ({ id::leFreq, 120.0f });
    v.push_back ({ id::lePunch, p.lowEndPunch });
    v.push_back ({ id::leSustain, p.lowEndSustain });
    v.push_back ({ id::leHarm, p.lowEndHarmonics });

    // The ratio is used as it comes, without the check for more than 1 that styles have, and no
    // makeup gain is written.
    addDynamics (v, p.dynamicsRatio, false);

    if (p.exciterAmount > 0.0f)
        addExciter (v, p.exciterAmount);

    addImager (v, p.monoBelowHz, p.midWidth, p.highWidth);

    if (p.clipAmount > 0.0f)
        addClipper (v, p.clipAmount, p.clipSoftness, p.ceilingDb);

    v.push_back ({ id::maxOn, 1.0f });
    v.push_back ({ id::maxThreshold, thresholdForTarget (p.targetLufs) });
    v.push_back ({ id::maxCeiling, p.ceilingDb });
    v.push_back ({ id::maxTruePeak, 1.0f });
    // Louder targets get a faster release: -8 LUFS gives 60 ms and -12 gives 100. A target of
    // exactly -9.5 still counts as quieter.
    v.push_back ({ id::maxRelease, p.targetLufs > -9.5f ? 60.0f : 100.0f });
    return preset;
}

// Translates one row of the table. EQ, low end, imager and limiter are always written; the other
// modules add pairs only when their field asks for it, so a module that is left out has no pair
// switching it off.
Preset presetFromStyle (const Style& s)
{
    Preset preset { s.name, {}, s.category };
    auto& v = preset.values;

    v.push_back ({ id::eqOn, 1.0f });
    v.push_back ({ id::eq (0, "on"), 1.0f });
    v.push_back ({ id::eq (0, "freq"), s.lowCutHz });
    v.push_back ({ id::eq (1, "gain"), s.lowShelfDb });
    v.push_back ({ id::eq (2, "gain"), s.lowMidDb });
    v.push_back ({ id::eq (4, "gain"), s.presenceDb });
    v.push_back ({ id::eq (6, "gain"), s.airDb });

    // Tests for any value other than 0, as negative ranges are what the table uses. The index 4 is
    // the band shown as "EQ 5", the same one that gets the presence gain above.
    if (s.presenceDynRange != 0.0f)
    {
        v.push_back ({ id::eq (4, "dyn"), 1.0f });
        v.push_back ({ id::eq (4, "thresh"), -34.0f });
        v.push_back ({ id::eq (4, "range"), s.presenceDynRange });
    }

    if (s.resonanceAmount > 0.0f)
    {
        v.push_back ({ id::resOn, 1.0f });
        v.push_back ({ id::resAmount, s.resonanceAmount });
        // Starts the search span at 1500 Hz, well above the parameter's default of 200, so the
        // module leaves the low end out of its range.
        v.push_back ({ id::resLo, 1500.0f });
        v.push_back ({ id::resHi, 12000.0f });
    }

    v.push_back ({ id::leOn, 1.0f });
    v.push_back ({ id::leFreq, 120.0f });
    v.push_back ({ id::lePunch, s.lowEndPunch });
    v.push_back ({ id::leSustain, s.lowEndSustain });
    v.push_back ({ id::leSub, s.lowEndSub });
    v.push_back ({ id::leHarm, s.lowEndHarmonics });

    const auto& attack = s.transientAttack;
    // One band with a value is enough to switch the module on, and then all three are written,
    // zeros included. Attack values of 10, 0 and 0 therefore produce four pairs.
    if (attack[0] != 0.0f || attack[1] != 0.0f || attack[2] != 0.0f)
    {
        v.push_back ({ id::trOn, 1.0f });
        for (int b = 0; b < 3; ++b)
            v.push_back ({ id::tr (b, "attack"), attack[b] });
    }

    // The ratio also sets the makeup gain here, which a ratio above 1 keeps positive.
    if (s.dynamicsRatio > 1.0f)
        addDynamics (v, s.dynamicsRatio, true);

    if (s.vintageMode >= 0)
    {
        const float modeBonus = s.vintageMode != 0 ? 1.5f : 0.0f;
        // Returns half of the gain reduction that a steady level of -14 dB would get, plus the
        // bonus for modes other than 0. Threshold -20 and ratio 2 give 0.5 * 0.5 * 6 = 1.5 dB in
        // mode 0; threshold -18 and ratio 1.8 give 0.89 + 1.5 = 2.39 dB in mode 1. The ratio must
        // not be 0.
        const float makeup = 0.5f * (1.0f - 1.0f / s.vintageRatio) * (-14.0f - s.vintageThreshold) + modeBonus;
        v.push_back ({ id::vcOn, 1.0f });
        v.push_back ({ id::vcMode, (float) s.vintageMode });
        v.push_back ({ id::vcThresh, s.vintageThreshold });
        v.push_back ({ id::vcRatio, s.vintageRatio });
        // Attack and release depend on the mode: 30 and 250 ms for mode 0, 15 and 500 for mode 1,
        // 15 and 250 for mode 2.
        v.push_back ({ id::vcAttack, s.vintageMode == 0 ? 30.0f : 15.0f });
        v.push_back ({ id::vcRelease, s.vintageMode == 1 ? 500.0f : 250.0f });
        v.push_back ({ id::vcHpf, 110.0f });
        // A threshold above -14 makes the first part of the formula negative, so the lower limit
        // keeps makeup from turning into a cut.
        v.push_back ({ id::vcMakeup, std::clamp (makeup, 0.0f, 6.0f) });
    }

    if (s.tapeDrive > 0.0f)
    {
        v.push_back ({ id::tapeOn, 1.0f });
        v.push_back ({ id::tapeDrive, s.tapeDrive });
        v.push_back ({ id::tapeSpeed, (float) s.tapeSpeed });
        v.push_back ({ id::tapeBump, 40.0f });
        v.push_back ({ id::tapeHigh, s.tapeHigh });
    }

    if (s.exciterAmount > 0.0f)
        addExciter (v, s.exciterAmount);

    addImager (v, s.monoBelowHz, s.midWidth, s.highWidth);

    if (s.clipAmount > 0.0f)
        addClipper (v, s.clipAmount, s.clipSoftness, s.ceilingDb);

    v.push_back ({ id::maxOn, 1.0f });
    // Yields 0 to -20 dB, inside the threshold's range of -24 to 0. A target of -7 LUFS gives -9
    // dB.
    v.push_back ({ id::maxThreshold, thresholdForTarget (s.targetLufs) });
    v.push_back ({ id::maxCeiling, s.ceilingDb });
    v.push_back ({ id::maxTruePeak, 1.0f });
    v.push_back ({ id::maxMode, (float) s.maximizerMode });
    v.push_back ({ id::maxRelease, s.maximizerRelease });
    return preset;
}

// Appends in a fixed order: default, profiles, fixes, styles. A new profile moves all fixes and
// styles back by one, which matters wherever a preset is picked by its position.
std::vector<Preset> buildFactoryPresets()
{
    std::vector<Preset> list;
    // Has no values and no category; it stands first, at index 0.
    list.push_back ({ "Default", {}, {} });

    for (const auto& profile : getTechnoProfiles())
        list.push_back (presetFromProfile (profile));

    const char* fixes = "Fixes";
    // The EQ is on by default, so a preset that should work without it has to switch it off
    // explicitly, as three of these four do.
    list.push_back ({ "Kick Punch Only",
                      { { id::eqOn, 0.0f },
                        { id::leOn, 1.0f },
                        { id::lePunch, 40.0f },
                        { id::leSustain, -20.0f },
                        { id::maxOn, 1.0f },
                        { id::maxThreshold, 0.0f } },
                      fixes });
    // The limiter threshold of -2 dB matches what thresholdForTarget gives for -14 LUFS.
    list.push_back ({ "Club Low-End Fix (mono + tight)",
                      { { id::eqOn, 1.0f },
                        { id::eq (0, "on"), 1.0f },
                        { id::eq (0, "freq"), 25.0f },
                        { id::eq (2, "gain"), -1.5f },
                        { id::eq (2, "freq"), 220.0f },
                        { id::leOn, 1.0f },
                        { id::lePunch, 15.0f },
                        { id::leSustain, -25.0f },
                        { id::imgOn, 1.0f },
                        { id::imgMonoOn, 1.0f },
                        { id::imgMonoFreq, 130.0f },
                        { id::maxOn, 1.0f },
                        { id::maxThreshold, -2.0f } },
                      fixes });
    // The clip ceiling lies 1.5 dB above the limiter's, the same distance clipCeilingFor gives for
    // an amount of 2.5.
    list.push_back ({ "Clip + Limit (loud, transparent)",
                      { { id::eqOn, 0.0f },
                        { id::clipOn, 1.0f },
                        { id::clipDrive, 0.0f },
                        { id::clipCeiling, 0.5f },
                        { id::clipSoft, 25.0f },
                        { id::maxOn, 1.0f },
                        { id::maxThreshold, -5.0f },
                        { id::maxCeiling, -1.0f },
                        { id::maxRelease, 60.0f } },
                      fixes });
    list.push_back ({ "Transparent Limiter Only",
                      { { id::eqOn, 0.0f },
                        { id::maxOn, 1.0f },
                        { id::maxThreshold, -3.0f },
                        { id::maxCeiling, -1.0f },
                        { id::maxRelease, 200.0f },
                        { id::maxMode, 0.0f },
                        { id::maxTruePeak, 1.0f } },
                      fixes });

    for (const auto& style : styles)
        list.push_back (presetFromStyle (style));
    return list;
}
}

// The reference stays valid until the program shuts its statics down, and the list cannot be
// changed through it.
const std::vector<Preset>& getFactoryPresets()
{
    // Initialised by the first call, which also fetches the profiles; other threads calling at
    // that moment wait until it is complete. Later changes to the profiles would not reach this
    // list.
    static const std::vector<Preset> presets = buildFactoryPresets();
    return presets;
}
}
