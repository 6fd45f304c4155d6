#pragma once

#include "editor/Knob.h"
#include "pages/CrossoverDisplay.h"
#include "pages/ModulePanel.h"

#include <array>
#include <memory>

namespace xelo
{
// The three-band transient shaper: the band edges over the output spectrum, each band's signed
// gain change around a centre line, and an attack and a sustain knob per band.
class TransientsPanel : public ModulePanel
{
public:
    explicit TransientsPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // A band's activity meter inside the crossover display: boosts rise, cuts hang down.
    void paintBandMeter (juce::Graphics& g, juce::Rectangle<float> area, int band) const;

    // One decimal, "+" on a boost; a cut carries its own minus.
    static juce::String activityText (float activityDb);

    CrossoverDisplay crossover;
    std::array<std::unique_ptr<Knob>, 3> attackKnobs;
    std::array<std::unique_ptr<Knob>, 3> sustainKnobs;
    float activity[3] {}; // signed dB shown per band

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientsPanel)
};
} // namespace xelo
