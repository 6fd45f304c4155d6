#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace xelo
{
// A factory preset: the values it sets, by parameter identifier and in the
// parameter's real unit, applied in list order. Everything it does not name
// returns to its default when it is applied.
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
    juce::String category; // empty only for "Default"
};

// The 29 factory presets, built on first use; the index is the program number.
const std::vector<Preset>& getFactoryPresets();
}
