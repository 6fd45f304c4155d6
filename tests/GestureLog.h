#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

// Listens to every parameter of a processor and records each gesture as "+id" (begun) or
// "-id" (ended), in order, and how often each parameter was written.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    int writesTo (const juce::String& id) const
    {
        const auto found = writes.find (id);
        return found == writes.end() ? 0 : found->second;
    }

    void clear()
    {
        gestures.clear();
        writes.clear();
    }

    std::vector<juce::String> gestures;
    std::map<juce::String, int> writes;

private:
    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;
        return juce::String (index);
    }

    void parameterValueChanged (int index, float) override { ++writes[idOf (index)]; }
    void parameterGestureChanged (int index, bool starting) override { gestures.push_back ((starting ? "+" : "-") + idOf (index)); }

    juce::AudioProcessor& processor;
};

// One step of a scripted edit on a rig that holds a `processor`, and the whole gesture log
// expected after it.
template <typename Rig>
struct GestureStep
{
    std::function<void (Rig&)> act;
    std::vector<juce::String> after;
};

// Plays the steps on the rig, checking the whole log after each one.
template <typename Rig>
void expectGesturesAfterEachStep (Rig& rig, const std::vector<GestureStep<Rig>>& steps)
{
    GestureLog log (rig.processor);
    for (size_t s = 0; s < steps.size(); ++s)
    {
        steps[s].act (rig);
        EXPECT_EQ (log.gestures, steps[s].after) << "after step " << s + 1;
    }
}
