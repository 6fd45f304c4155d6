#pragma once

#include "pages/SpectrumAnalyzer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace xelo
{
// The three bands of a split module, by band index.
inline const juce::StringArray bandNames { "Low", "Mid", "High" };

// The output spectrum of a three-band module with its two crossover frequencies as edges that
// the user drags, and between them whatever the page draws per band. A drag is one edit of the
// edge's parameter, so hosts, controls and the undo history see it as a user's change. The page
// updates the analyser and repaints; the display polls nothing itself.
class CrossoverDisplay : public juce::Component
{
public:
    static constexpr float grabDistance = 8.0f;

    // Both identifiers name frequency parameters of the tree.
    CrossoverDisplay (juce::AudioProcessorValueTreeState& parameters, const juce::String& lowEdgeId,
                      const juce::String& highEdgeId, juce::Colour colour);
    ~CrossoverDisplay() override;

    // The edge within grab distance of x: the high edge (1) before the low one (0), else -1.
    // An empty plot has no edges to grab.
    int hit (float x) const;

    // Where an edge lies on the plot, and the frequency it stands at.
    float edgeX (int edge) const;
    float edgeHz (int edge) const;

    // The band between the edges (0 low, 1 mid, 2 high), over the plot's height; as computed,
    // so a low edge dragged above the high one gives the middle band a negative width.
    juce::Rectangle<float> bandArea (int band) const;

    // Whole hertz below 1 kHz, kilohertz with two decimals from there on.
    static juce::String edgeLabel (float hz);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // What the page draws in each band: graphics, band area, band index. Called in band order,
    // over the spectrum and under the edges; it must not keep the graphics.
    std::function<void (juce::Graphics&, juce::Rectangle<float>, int)> paintBand;

    juce::Colour colour;
    juce::RangedAudioParameter* edges[2] {}; // low, high
    SpectrumAnalyzer analyzer;
    juce::RangedAudioParameter* gestureParameter = nullptr; // the edge whose gesture is open
    int dragEdge = -1;
    int hoverEdge = -1;

private:
    juce::Rectangle<float> plot() const;
    void endGesture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossoverDisplay)
};
} // namespace xelo
