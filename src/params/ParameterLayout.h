#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
// All 177 parameters in their fixed order: host automation, the undo history's
// snapshots and program changes follow this order, so it never changes.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
}
