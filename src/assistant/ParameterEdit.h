#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
// Writes a value in real units as a user's edit would: in a change gesture of its own, so that
// hosts and the undo history see the assistant's settings as ordinary edits. The parameter's
// range limits and snaps the value; an identifier that the tree does not hold is skipped.
void writeAsEdit (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier, float value);
}
