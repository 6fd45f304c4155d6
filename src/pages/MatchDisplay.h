#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
class XeloMasterProcessor;

// The two learned spectra, each centred on its own mid-band mean, and the correction that the
// Match EQ applies at the current amount, over -18 to +18 dB.
class MatchDisplay : public juce::Component
{
public:
    static constexpr float rangeDb = 18.0f;

    explicit MatchDisplay (XeloMasterProcessor& processor);

    void paint (juce::Graphics& g) override;

    // The correction curve over the plot, one point per 2 px, from the bells' gains as the
    // module holds them, scaled by "match_amount".
    juce::Path correctionPath (juce::Rectangle<float> plot) const;

    // y of a level on the plot; levels beyond the range run along its edge.
    static float yForLevel (float db, juce::Rectangle<float> plot);

    XeloMasterProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchDisplay)
};
} // namespace xelo
