/*
 * Looks the parameter up and sends its normalised value, as the host call expects, between the
 * start and end of one gesture.
 */
#include "assistant/ParameterEdit.h"

namespace xelo
{
void writeAsEdit (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier, float value)
{
    auto* parameter = tree.getParameter (identifier);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}
}
