/*
 * Checks the processor's programs, which are the factory presets addressed by index, with 0 as the
 * default. Parameters are written in real units through one helper and read back either in real
 * units or as a normalised snapshot, so a whole state can be compared before and after a program
 * call. Every test starts from a fresh processor, because selecting a program rewrites nearly the
 * entire parameter state.
 */
#include "params/ParameterIds.h"
#include "params/Presets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Gives the value in real units, such as -1 for a ceiling in dB, whereas getValue on a parameter
// gives its 0 to 1 position. The identifier must exist in the layout, since the result is
// dereferenced directly.
float valueOf (xelo::XeloMasterProcessor& p, const juce::String& parameterId)
{
    return p.parameters.getRawParameterValue (parameterId)->load();
}

void set (xelo::XeloMasterProcessor& p, const juce::String& parameterId, float value)
{
    auto* parameter = p.parameters.getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Snapshot of every parameter's normalised value, in layout order.
std::vector<float> snapshot (xelo::XeloMasterProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

TEST (Programs, ListNamesAndRangeChecks)
{
    xelo::XeloMasterProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 29);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (28), xelo::getFactoryPresets().back().name);
    EXPECT_TRUE (p.getProgramName (29).isEmpty());
    EXPECT_TRUE (p.getProgramName (-1).isEmpty());

    // The EQ is on by default, so switching it off makes the state differ from program 0. A bad
    // index that fell back to loading the default would then show up in the snapshot.
    set (p, xelo::id::eqOn, 0.0f);
    const auto before = snapshot (p);
    // 29 is the first index past the end, as valid ones run from 0 to 28.
    for (int index : { 29, -1, 1000 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (snapshot (p), before);
    }

    p.changeProgramName (0, "Mine");
    EXPECT_EQ (p.getProgramName (0), "Default");
}

// Every preset changes exactly its own pairs on top of the defaults, and never the two gains.
TEST (Programs, EachPresetIsItsPairsOverDefaultsAndKeepsTheGains)
{
    const auto& presets = xelo::getFactoryPresets();
    for (int index = 0; index < (int) presets.size(); ++index)
    {
        xelo::XeloMasterProcessor p;
        set (p, xelo::id::inputGain, 3.0f);
        set (p, xelo::id::outputGain, -2.0f);
        // Move everything else away from its default, so a missed reset shows.
        for (auto* parameter : p.getParameters())
        {
            // Identifiers and range conversion belong to the ranged type, so every parameter in
            // the layout has to be one.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged->paramID != xelo::id::inputGain && ranged->paramID != xelo::id::outputGain)
                ranged->setValueNotifyingHost (ranged->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        }

        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), index);

        const auto& pairs = presets[(size_t) index].values;
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& pid = ranged->paramID;
            if (pid == xelo::id::inputGain)
            {
                EXPECT_FLOAT_EQ (valueOf (p, pid), 3.0f);
                continue;
            }
            if (pid == xelo::id::outputGain)
            {
                EXPECT_FLOAT_EQ (valueOf (p, pid), -2.0f);
                continue;
            }

            // Starts from the default and is replaced only if the preset names this parameter.
            // Preset values are in real units, so they are converted before the normalised
            // comparison.
            float expectedNormalised = ranged->getDefaultValue();
            for (const auto& [pairId, value] : pairs)
                if (pairId == pid)
                    expectedNormalised = ranged->convertTo0to1 (value);
            EXPECT_FLOAT_EQ (ranged->getValue(), expectedNormalised) << presets[(size_t) index].name << " " << pid;
        }
    }
}

TEST (Programs, DefaultAfterAnotherReturnsToTheLayoutDefaults)
{
    xelo::XeloMasterProcessor p;
    // Loads another preset first, so the defaults below must be restored by program 0 and are not
    // just left over from construction.
    p.setCurrentProgram (5);
    p.setCurrentProgram (0);
    EXPECT_EQ (valueOf (p, xelo::id::eqOn), 1.0f);
    EXPECT_EQ (valueOf (p, xelo::id::maxOn), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (p, xelo::id::maxCeiling), -1.0f);
    EXPECT_FLOAT_EQ (valueOf (p, xelo::id::clipCeiling), 1.0f);
}
