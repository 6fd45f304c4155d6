/*
 * Turns a target index into the settings and texts the assistant works with. An index on a profile
 * row reads the built-in table; another index means the captured reference, whose profile is put
 * together on request from the stored curve and loudness, so it follows the latest capture.
 */
#include "assistant/TechnoProfiles.h"
#include "processor/PluginProcessor.h"

namespace xelo
{
TechnoProfile XeloMasterProcessor::currentTargetProfile() const
{
    const auto& profiles = getTechnoProfiles();
    if (isProfileRow (assistantTarget))
        return profiles[(size_t) assistantTarget];

    // The captured reference: the first row's character with the reference's balance and loudness.
    auto profile = profiles.front();
    // Changes a copy, so the built-in first row stays intact.
    profile.name = "Captured reference";
    profile.targetLufs = referenceLufs;
    std::copy (std::begin (referenceCurve), std::end (referenceCurve), std::begin (profile.curve));
    // Louder references get more clipping: -11 LUFS or quieter gives 0, -9 gives 1.5, and -7 or
    // louder gives the full 3.
    profile.clipAmount = juce::jlimit (0.0f, 3.0f, (referenceLufs + 11.0f) * 0.75f);
    return profile;
}

juce::String XeloMasterProcessor::getTargetName (int index) const
{
    if (isProfileRow (index))
    {
        const auto& profile = getTechnoProfiles()[(size_t) index];
        return profile.name + "  " + juce::String ((int) profile.targetLufs) + " LUFS";
    }
    if (hasReferenceCurve)
        return "Captured reference  " + juce::String (referenceLufs, 1) + " LUFS";
    return "Captured reference (none yet)";
}

juce::String XeloMasterProcessor::getTargetDescription (int index) const
{
    if (isProfileRow (index))
    {
        const auto& profile = getTechnoProfiles()[(size_t) index];
        return profile.tempo + "  |  " + profile.description;
    }
    if (hasReferenceCurve)
        return "Matches the loudness and tonal balance of the reference track you captured.";
    return "Play a finished commercial techno track through the plugin and press Capture Ref first.";
}
}
