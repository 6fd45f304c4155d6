#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
}
