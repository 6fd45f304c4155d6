/*
 * Turns the finished measurement of the input into settings for the whole chain and a report that
 * explains them. The track's octave levels are compared with the target profile, the deviations
 * become limited gains, and these go out as parameter edits together with values taken straight
 * from the profile. The report lines are built from the same variables as the edits, so the two
 * must be changed together. At the end the assistant moves on to its loudness passes, starting
 * from an estimated maximizer threshold.
 */
#include "assistant/OctaveLevels.h"
#include "assistant/ParameterEdit.h"
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <initializer_list>
#include <utility>

namespace xelo
{
namespace
{
using Writes = std::initializer_list<std::pair<juce::String, float>>;

// One line per tonal range: what was heard against the target, and what was done about it.
juce::String bandLine (const juce::String& range, float deviation, float gain, const juce::String& move,
                       const juce::String& against)
{
    // Deviations below 0.5 dB are shown as 0.5, so that 0.1 does not read as a precise claim: the
    // line then says "within 0.5 dB".
    if (std::abs (gain) < 0.3f)
        return range + ": within " + juce::String (std::max (std::abs (deviation), 0.5f), 1) + " dB of " + against
               + ", so left alone.";

    // A negative gain prints its own minus sign, so only the plus is added. A deviation of 3 with
    // a gain of -1.8 reads "3.0 dB more" and ends in "-1.8 dB".
    return range + ": your track had " + juce::String (std::abs (deviation), 1) + " dB "
           + (deviation > 0.0f ? "more" : "less") + " than " + against + ". " + move + " " + (gain > 0.0f ? "+" : "")
           + juce::String (gain, 1) + " dB.";
}

// Bands count from 0 here and from 1 in the identifier: band 0 gives "img1_width".
juce::String imagerWidth (int band) { return "img" + juce::String (band + 1) + "_width"; }
}

// Needs assistantAnalyzer and inputMeter to hold the measured track already, since it only reads
// their results.
void XeloMasterProcessor::finishSourceAnalysis()
{
    const auto profile = currentTargetProfile();
    // This loudness sets the compressor thresholds and the maximizer's start. At -14 LUFS the
    // three thresholds become -16, -18 and -24 dB. With a target of -8 the maximizer starts at 1.1
    // x -6 = -6.6 dB, and a track already louder than its target starts at 0.
    const float source = inputMeter.integrated.load();
    const juce::String against = isProfileRow (assistantTarget) ? "a typical " + profile.name + " master"
                                                                : juce::String ("your reference track");

    // From here on a positive d means the track has more of that octave than the profile, still
    // including the overall level difference.
    const auto octaves = bands::octaveLevels (bands::bandLevels (assistantAnalyzer));
    float d[bands::octaveCount] {};
    for (int j = 0; j < bands::octaveCount; ++j)
        d[j] = octaves[(size_t) j] - profile.curve[j];

    // Every range is judged against the track's own mids, so its loudness does not count.
    const float mids = 0.25f * (d[3] + d[4] + d[5] + d[6]);
    const float sub = d[0] - mids;
    // Ranges of two octaves use the average of both. With d[1] = 8, d[2] = 6 and mids = 4 the bass
    // is 3 dB over the target.
    const float bass = ((d[1] - mids) + (d[2] - mids)) * 0.5f;
    const float lowMid = ((d[3] - mids) + (d[4] - mids)) * 0.5f;
    const float presence = ((d[6] - mids) + (d[7] - mids)) * 0.5f;
    const float air = ((d[8] - mids) + (d[9] - mids)) * 0.5f;

    // A vinyl cut takes little extra top end.
    const float airMax = profile.vinyl ? 1.0f : 4.0f;
    // The minus sign turns an excess into a cut, and only 60 % of it is corrected: 3 dB too much
    // bass gives -1.8 dB. From about 6.7 dB of deviation the limit of 4 dB holds.
    const float bassGain = juce::jlimit (-4.0f, 4.0f, -0.6f * bass);
    // Low mids and presence move more gently, by half the deviation, and reach their limit at 5
    // dB.
    const float lowMidGain = juce::jlimit (-2.5f, 2.5f, -0.5f * lowMid);
    const float presenceGain = juce::jlimit (-2.5f, 2.5f, -0.5f * presence);
    // Air that is 5 dB short gets +3 dB, or +1 dB for vinyl.
    const float airGain = juce::jlimit (-4.0f, airMax, -0.6f * air);
    // This gain goes to the low-end module's sub level, not to an EQ band, because EQ band 0
    // serves as the low cut.
    const float subGain = juce::jlimit (-3.0f, 3.0f, -0.5f * sub);
    const float lowCutHz = profile.vinyl ? 30.0f : 22.0f;

    const bool dullTop = air < -2.0f && ! profile.vinyl;
    // The extra 10 points can switch the exciter on by themselves: a profile with an amount of 0
    // and a dull top gets 10 %.
    const float excite = juce::jlimit (0.0f, 40.0f, profile.exciterAmount + (dullTop ? 10.0f : 0.0f));
    const float ratio = profile.dynamicsRatio;
    // The outer bands are compressed slightly less than the middle one, 1.4 against 1.5 for
    // example. The floor of 1 means no compression and keeps a low ratio from turning into
    // expansion.
    const float outerRatio = std::max (ratio - 0.1f, 1.0f);

    // Writes in list order, each entry as its own edit. The list's elements live only until the
    // call ends, so they must not be kept.
    auto write = [this] (Writes writes)
    {
        for (const auto& [identifier, value] : writes)
            writeAsEdit (parameters, identifier, value);
    };

    // Bands 4 and 6 keep their shape and only go flat; band 8 is switched off. Channel modes stay.
    write ({ { id::eqOn, 1.0f },
             { id::eq (0, "on"), 1.0f },
             { id::eq (0, "type"), (float) EqType::lowCut },
             { id::eq (0, "freq"), lowCutHz },
             { id::eq (0, "q"), 0.71f },
             { id::eq (1, "on"), 1.0f },
             { id::eq (1, "type"), (float) EqType::lowShelf },
             { id::eq (1, "freq"), 90.0f },
             { id::eq (1, "q"), 0.71f },
             { id::eq (1, "gain"), bassGain },
             { id::eq (2, "on"), 1.0f },
             { id::eq (2, "type"), (float) EqType::bell },
             { id::eq (2, "freq"), 320.0f },
             { id::eq (2, "q"), 0.8f },
             { id::eq (2, "gain"), lowMidGain },
             { id::eq (3, "gain"), 0.0f },
             { id::eq (4, "on"), 1.0f },
             { id::eq (4, "type"), (float) EqType::bell },
             { id::eq (4, "freq"), 2800.0f },
             { id::eq (4, "q"), 0.8f },
             { id::eq (4, "gain"), presenceGain },
             { id::eq (5, "gain"), 0.0f },
             { id::eq (6, "on"), 1.0f },
             { id::eq (6, "type"), (float) EqType::highShelf },
             { id::eq (6, "freq"), 10000.0f },
             { id::eq (6, "q"), 0.71f },
             { id::eq (6, "gain"), airGain },
             { id::eq (7, "on"), 0.0f } });

    // Cleared first, so that a second run does not add its lines to those of the first.
    assistantReport.clear();
    // Each call passes the deviation and the gain derived from it; the move text repeats the
    // frequency written above and has to follow it.
    assistantReport.add (bandLine ("Bass (60-125 Hz)", bass, bassGain, "Low shelf at 90 Hz", against));
    assistantReport.add (bandLine ("Low mids (250-500 Hz)", lowMid, lowMidGain, "Bell at 320 Hz", against));
    assistantReport.add (bandLine ("Presence (2-4 kHz)", presence, presenceGain, "Bell at 2.8 kHz", against));
    assistantReport.add (bandLine ("Air (8-16 kHz)", air, airGain, "High shelf at 10 kHz", against));
    assistantReport.add (bandLine ("Sub (around 30 Hz)", sub, subGain, "Low End sub level", against));
    // Both possible cut frequencies, 22 and 30 Hz, are whole numbers, so the cast loses nothing.
    assistantReport.add ("Rumble: low cut at " + juce::String ((int) lowCutHz)
                         + " Hz removes energy below what speakers can play.");

    // Compressor thresholds sit under the track's own loudness, the highs' deepest.
    write ({ { id::leOn, 1.0f },
             { id::leFreq, 120.0f },
             { id::lePunch, profile.lowEndPunch },
             { id::leSustain, profile.lowEndSustain },
             { id::leHarm, profile.lowEndHarmonics },
             { id::leSub, subGain },
             { id::dynOn, 1.0f },
             { id::dynKnee, 10.0f },
             { id::dynMix, 100.0f },
             { id::dynX1, 150.0f },
             { id::dynX2, 4000.0f },
             { id::dyn (0, "thresh"), juce::jlimit (-60.0f, 0.0f, source - 2.0f) },
             { id::dyn (0, "ratio"), outerRatio },
             { id::dyn (0, "attack"), 40.0f },
             { id::dyn (0, "release"), 200.0f },
             { id::dyn (0, "gain"), 0.0f },
             { id::dyn (1, "thresh"), juce::jlimit (-60.0f, 0.0f, source - 4.0f) },
             { id::dyn (1, "ratio"), ratio },
             { id::dyn (1, "attack"), 20.0f },
             { id::dyn (1, "release"), 120.0f },
             { id::dyn (1, "gain"), 0.0f },
             { id::dyn (2, "thresh"), juce::jlimit (-60.0f, 0.0f, source - 10.0f) },
             { id::dyn (2, "ratio"), outerRatio },
             { id::dyn (2, "attack"), 20.0f },
             { id::dyn (2, "release"), 120.0f },
             { id::dyn (2, "gain"), 0.0f },
             { id::excOn, excite > 0.0f ? 1.0f : 0.0f },
             { id::exc (0, "amount"), 0.0f },
             { id::exc (1, "amount"), 0.0f },
             { id::exc (2, "amount"), excite },
             { id::exc (2, "mode"), 0.0f },
             { id::imgOn, 1.0f },
             { imagerWidth (0), 0.0f },
             { imagerWidth (1), profile.midWidth },
             { imagerWidth (2), profile.highWidth },
             { id::imgMonoOn, 1.0f },
             { id::imgMonoFreq, profile.monoBelowHz },
             { id::clipOn, profile.clipAmount > 0.0f ? 1.0f : 0.0f },
             { id::clipDrive, 0.0f },
             { id::clipSoft, profile.clipSoftness },
             { id::clipCeiling, std::min (juce::jlimit (1.0f, 3.5f, 4.0f - profile.clipAmount) + profile.ceilingDb, 3.0f) } });

    // The level shown is the one the thresholds were derived from.
    assistantReport.add ("Dynamics: thresholds sit just under your track's level (" + juce::String (source, 1)
                         + " LUFS), so the compressor only catches peaks. The low band has a slower attack to keep the kick's punch.");
    // The same test sets the exciter's switch, so the line appears only when the exciter was
    // turned on.
    if (excite > 0.0f)
        assistantReport.add ("Exciter: " + juce::String (juce::roundToInt (excite)) + "% on the highs"
                             + (dullTop ? " (extra, because the top end was dull)." : "."));
    assistantReport.add ("Stereo: everything below " + juce::String (juce::roundToInt (profile.monoBelowHz))
                         + " Hz is mono so the kick and bass hit hard on club systems"
                         + (profile.vinyl ? " and cut cleanly to vinyl." : "."));

    // The first loudness pass starts from the gap between the track and the target.
    write ({ { id::maxOn, 1.0f },
             { id::maxCeiling, profile.ceilingDb },
             { id::maxTruePeak, 1.0f },
             { id::maxMode, 0.0f },
             { id::maxRelease, profile.targetLufs > -9.5f ? 60.0f : 100.0f },
             { id::maxThreshold, juce::jlimit (-24.0f, 0.0f, 1.1f * (source - profile.targetLufs)) } });

    // Keeps the track's loudness from before processing.
    assistantSourceLufs = source;
    // Requested after all the edits, so that the output is measured afresh with the new settings.
    outputMeter.requestReset();
    // Pass and tick counts go back to zero along with the move to state 3, so nothing carries over
    // from an earlier run.
    assistantPass = 0;
    assistantTicks = 0;
    assistantState = 3;
}
}
