#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace xelo::test
{
// Sets a parameter in real units the way a host or a control would.
inline void setParameter (XeloMasterProcessor& processor, const juce::String& identifier, float value)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    ASSERT_NE (parameter, nullptr) << identifier;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Switches every module off, so that the chain only delays the signal.
inline void switchAllModulesOff (XeloMasterProcessor& processor)
{
    for (const char* power : { "eq_on", "le_on", "dyn_on", "exc_on", "img_on", "clip_on", "max_on", "match_on",
                               "res_on", "tr_on", "tape_on", "vc_on" })
        setParameter (processor, power, 0.0f);
}

// Runs `total` samples through the processor in blocks of `block`, the input made by `source`
// (sample index from the start, channel) and the output handed to `sink` (index, left, right).
template <typename Source, typename Sink>
void run (XeloMasterProcessor& processor, int total, int block, Source&& source, Sink&& sink, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = juce::jmin (block, total - start);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, source (start + i, ch));
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            sink (start + i, buffer.getSample (0, i), buffer.getSample (1, i));
    }
}

inline void runSilence (XeloMasterProcessor& processor, int total, int block = 512)
{
    run (processor, total, block, [] (int, int) { return 0.0f; }, [] (int, float, float) {});
}
}
