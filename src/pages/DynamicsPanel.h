#pragma once

#include "editor/Knob.h"
#include "pages/CrossoverDisplay.h"
#include "pages/ModulePanel.h"

#include <array>
#include <atomic>
#include <memory>

namespace xelo
{
// The three-band compressor: the band edges over the output spectrum, each band's threshold
// line with the band's own detector level on the same scale (what the compressor compares with
// the threshold: the spectrum under them reads per frequency, not per band), its gain reduction
// hanging from the top, and a column of knobs per band.
class DynamicsPanel : public ModulePanel
{
public:
    static constexpr int knobsPerBand = 5; // threshold, ratio, makeup, attack, release

    explicit DynamicsPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // A band's threshold line, level line and reduction meter inside the crossover display.
    void paintBandMeter (juce::Graphics& g, juce::Rectangle<float> area, int band) const;

    // Height of a level in a band's area: the display's scale, -90 dB at the bottom, 0 dB at the top.
    static float levelY (juce::Rectangle<float> area, float db);

    // The band's detector level shown, in dB (-100 for none).
    float levelDb (int band) const;

    // The reduction under a band's meter: always with a minus, 0 included.
    static juce::String reductionText (float reductionDb);

    CrossoverDisplay crossover;
    std::array<std::unique_ptr<Knob>, 3 * knobsPerBand> bandKnobs; // band 0 first
    Knob kneeKnob;
    Knob mixKnob;
    float reduction[3] {}; // dB shown per band, 0 or more
    float level[3] {};     // detector peak shown per band, linear

private:
    std::atomic<float>* thresholds[3] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsPanel)
};
} // namespace xelo
