#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "pages/CrossoverDisplay.h"
#include "pages/ModulePanel.h"

#include <array>
#include <atomic>
#include <memory>

namespace xelo
{
// Harmonics per band: the band edges over the output spectrum, each band's transfer curve for
// its mode, amount and the mix, and a mode and an amount per band.
class ExciterPanel : public ModulePanel
{
public:
    explicit ExciterPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // A band's transfer curve in a small box inside the crossover display.
    void paintBandCurve (juce::Graphics& g, juce::Rectangle<float> area, int band) const;

    // The bent output for an input of -1 to +1 at a mode, an amount and a mix in percent, as the
    // curve draws it: the module's own law for a band.
    static float curveValue (int mode, float amountPercent, float mixPercent, float input);

    // The band's name and its mode's name; an unknown mode gives no mode name.
    static juce::String bandText (int band, int mode);

    CrossoverDisplay crossover;
    std::array<std::unique_ptr<ChoiceBox>, 3> modeBoxes;
    std::array<std::unique_ptr<Knob>, 3> amountKnobs;
    Knob mixKnob;

private:
    std::atomic<float>* amounts[3] {};
    std::atomic<float>* modes[3] {};
    std::atomic<float>* mixPercent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExciterPanel)
};
} // namespace xelo
