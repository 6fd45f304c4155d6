#pragma once

#include "pages/CompCurve.h"
#include "processor/DisplayFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace xelo
{
class XeloMasterProcessor;

// The vintage compressor's curve for the current settings, measured through the module itself,
// beside a scrolling history of its gain reduction over the last 300 ticks that the page was shown.
class CompDisplay : public juce::Component
{
public:
    static constexpr int length = 300;

    CompDisplay (XeloMasterProcessor& processor, const DisplayFeed& feed);

    void paint (juce::Graphics& g) override;

    XeloMasterProcessor& processor;       // for the compressor's settings
    const DisplayFeed& feed;              // for the rate the curve is measured at
    std::array<float, length> history {}; // gain reduction in dB per tick
    int writeIndex = 0;                   // the next slot, which is also the oldest entry
    float peak = 0.0f;                    // held gain reduction in dB, shown in the page's strip
    CompCurve curve;                      // as heard at the current settings

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompDisplay)
};
} // namespace xelo
