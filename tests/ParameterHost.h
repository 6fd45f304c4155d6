#pragma once

#include "params/ParameterLayout.h"

// A bare processor that only hosts the parameter tree, so the parameter tests
// do not depend on the real processor's construction.
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost() : tree (*this, nullptr, "XeloMasterState", xelo::createParameterLayout()) {}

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

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};
