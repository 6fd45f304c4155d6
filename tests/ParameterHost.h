#pragma once

#include "BareProcessor.h"
#include "params/ParameterLayout.h"

// A bare processor that only hosts the parameter tree, so the parameter tests
// do not depend on the real processor's construction.
class ParameterHost : public BareProcessor
{
public:
    ParameterHost() : BareProcessor ("ParameterHost"), tree (*this, nullptr, "XeloMasterState", xelo::createParameterLayout()) {}

    juce::RangedAudioParameter& parameter (const juce::String& identifier)
    {
        auto* p = tree.getParameter (identifier);
        jassert (p != nullptr);
        return *p;
    }

    // What the tree really holds, after the round trip through the normalised range.
    float value (const juce::String& identifier) { return tree.getRawParameterValue (identifier)->load(); }

    void set (const juce::String& identifier, float realValue)
    {
        auto& p = parameter (identifier);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }


    juce::AudioProcessorValueTreeState tree;
};
