#pragma once

#include "editor/Knob.h"
#include "pages/CrossoverDisplay.h"
#include "pages/ModulePanel.h"

#include <array>
#include <atomic>
#include <memory>

namespace xelo
{
// The three-band compressor: the band edges over the output spectrum, each band's gain
// reduction hanging from the top under its threshold line, and a column of knobs per band.
class DynamicsPanel : public ModulePanel
{
public:
    static constexpr int knobsPerBand = 5; // threshold, ratio, makeup, attack, release

    explicit DynamicsPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // A band's threshold line and reduction meter inside the crossover display.
    void paintBandMeter (juce::Graphics& g, juce::Rectangle<float> area, int band) const;

    // The reduction under a band's meter: always with a minus, 0 included.
    static juce::String reductionText (float reductionDb);

    CrossoverDisplay crossover;
    std::array<std::unique_ptr<Knob>, 3 * knobsPerBand> bandKnobs; // band 0 first
    Knob kneeKnob;
    Knob mixKnob;
    float reduction[3] {}; // dB shown per band, 0 or more

private:
    std::atomic<float>* thresholds[3] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsPanel)
};
} // namespace xelo
