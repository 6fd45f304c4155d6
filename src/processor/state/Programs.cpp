/*
 * Offers the factory presets to the host as its programs. Loading one goes through the parameters'
 * notifying setters, so the host sees each change, and the chosen index stays in `currentProgram`,
 * which the session state also saves. An index outside the preset list changes nothing, and its
 * name is empty. Programs cannot be renamed.
 */
#include "processor/PluginProcessor.h"

#include "params/ParameterIds.h"
#include "params/Presets.h"

namespace xelo
{
int XeloMasterProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }

int XeloMasterProcessor::getCurrentProgram() { return currentProgram; }

void XeloMasterProcessor::setCurrentProgram (int index)
{
    const auto& presets = getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    currentProgram = index;

    // A program is a whole sound: everything but the two gains starts from its default.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->paramID == id::inputGain || ranged->paramID == id::outputGain)
            continue;
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }

    // Runs after the reset, so a preset needs to list just the values that differ from the
    // defaults. They are in real units, hence convertTo0to1, and an id with no parameter is
    // skipped.
    for (const auto& [parameterId, value] : presets[(size_t) index].values)
        if (auto* parameter = parameters.getParameter (parameterId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const juce::String XeloMasterProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return {};
    return presets[(size_t) index].name;
}

void XeloMasterProcessor::changeProgramName (int, const juce::String&) {}
}
