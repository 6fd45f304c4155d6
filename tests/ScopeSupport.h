#pragma once

#include "processor/meters/ScopeBuffer.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace xelo::test
{
// A sine written into a scope ring as the audio thread leaves it: `frames` samples at `rate`,
// the left and right channels at gains of their own.
inline void writeSine (ScopeBuffer& ring, double hz, float leftGain, float rightGain, int frames = ScopeBuffer::size,
                       double rate = 44100.0)
{
    std::vector<float> left ((size_t) frames), right (left.size());
    for (int n = 0; n < frames; ++n)
    {
        const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / rate);
        left[(size_t) n] = leftGain * s;
        right[(size_t) n] = rightGain * s;
    }
    ring.write (left.data(), right.data(), frames);
}
}
