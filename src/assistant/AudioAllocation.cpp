/*
 * Resizes a buffer to two channels and turns a failed allocation into false and an empty buffer.
 */
#include "assistant/AudioAllocation.h"

#include <new>

namespace xelo
{
bool tryAllocateStereo (juce::AudioBuffer<float>& buffer, int frames)
{
    try
    {
        buffer.setSize (2, frames);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        buffer = juce::AudioBuffer<float>();
        return false;
    }
}
} // namespace xelo
