#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace xelo
{
// Two channels of `frames` samples, or false where the memory is not there: the framework's
// buffer throws when the heap refuses and is left pointing at freed memory, so it becomes an
// empty one, which takes no memory, and nothing leaves here.
bool tryAllocateStereo (juce::AudioBuffer<float>& buffer, int frames);
} // namespace xelo
