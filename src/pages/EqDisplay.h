#pragma once

#include "pages/SpectrumAnalyzer.h"
#include "processor/DisplayFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace xelo
{
// The equaliser over the live input and output spectra: the selected band's curve, the sum of
// all bands and one node per band that a drag moves in frequency and gain. Every change it
// makes is one gesture: a whole drag, a double-click, a wheel turn.
class EqDisplay : public juce::Component
{
public:
    static constexpr int bandCount = 8;
    static constexpr float nodeRadius = 7.5f;
    static constexpr float selectedNodeRadius = 9.0f;
    static constexpr float grabDistance = 14.0f;
    static constexpr float rangeDb = 18.0f;   // the plot's top and bottom edges
    static constexpr float curveLimitDb = 27.0f; // a quarter of the plot beyond either edge

    struct BandSettings
    {
        bool on = false;
        int type = 0; // an EqType
        int chan = 0; // 0 stereo, 1 mid, 2 side
        float freq = 1000.0f;
        float gain = 0.0f;
        float q = 1.0f;
    };

    EqDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& feed);
    ~EqDisplay() override;

    BandSettings readBand (int band) const;

    // The band whose node is nearest to the point and closer than 14 px (the lower band on a
    // tie), or -1. A display without a plot has no nodes.
    int hitTestNode (juce::Point<float> point) const;

    // Where the band's node sits on the plot.
    juce::Point<float> nodePosition (int band) const;

    // Makes the band the selected one and tells the page, unless it already is.
    void selectBand (int band);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onBandSelected;
    int selected = 1;
    DisplayFeed& feed;
    SpectrumAnalyzer inputAnalyzer;
    SpectrumAnalyzer outputAnalyzer;
    juce::RangedAudioParameter* dragFreq = nullptr;
    juce::RangedAudioParameter* dragGain = nullptr;

private:
    struct BandParameters
    {
        juce::RangedAudioParameter *on = nullptr, *type = nullptr, *chan = nullptr, *freq = nullptr, *gain = nullptr,
                                   *q = nullptr;
    };

    juce::Rectangle<float> plot() const;
    juce::Point<float> nodePosition (const BandSettings& band, juce::Rectangle<float> area) const;
    void endDrag();
    void paintLevelLines (juce::Graphics&, juce::Rectangle<float> area) const;
    void paintLevelLabels (juce::Graphics&, juce::Rectangle<float> area) const;
    void paintCurves (juce::Graphics&, juce::Rectangle<float> area, const std::array<BandSettings, bandCount>& bands) const;
    void paintNodes (juce::Graphics&, juce::Rectangle<float> area, const std::array<BandSettings, bandCount>& bands) const;

    std::array<BandParameters, bandCount> bandParameters;
    juce::RangedAudioParameter* eqSwitch = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};
} // namespace xelo
