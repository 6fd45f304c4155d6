#pragma once

#include "processor/DisplayFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace xelo
{
// The output below 500 Hz with the low-end crossover as a draggable line, and beside it the
// kick's pitch and key, the balance of sub and bass, how mono the lows are and how hard the
// shaper works. The page's refresh runs the analysis; paint only reads its results.
class LowEndDisplay : public juce::Component
{
public:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder; // 16384, the whole output ring
    static constexpr int bins = fftSize / 2;
    static constexpr int columnWidth = 220;

    LowEndDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& feed);
    ~LowEndDisplay() override;

    // One step of every measurement from the whole output ring and the shaper's meter.
    void analyse();

    // The readouts of the information column.
    bool hasKick() const { return hasLow && kickHz > 0.0f; }
    juce::String kickText() const;
    juce::String keyText() const;
    float subShare() const;
    juce::String energyText() const;
    juce::String verdictText() const;
    juce::Colour verdictColour() const;
    juce::String punchText() const;

    // "A1" for 55 Hz: the nearest equal-tempered note, A at 440 Hz.
    static juce::String noteName (float hz);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    DisplayFeed& feed;
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> fftData;
    std::vector<float> levels;
    float binHz = 2.9f;
    float kickHz = 0.0f;
    float subDb = -100.0f;
    float bassDb = -100.0f;
    float correlation = 1.0f;
    float punch = 0.0f;
    bool hasLow = false;
    bool hover = false;
    bool dragging = false;
    juce::RangedAudioParameter* freqParam = nullptr;
    juce::RangedAudioParameter* gestureParam = nullptr;

private:
    struct Plot
    {
        float left = 10.0f, top = 8.0f, width = 0.0f, height = 0.0f;
        float bottom() const { return top + height; }
    };

    Plot plot() const;
    float xFor (float hz, const Plot& area) const;
    float crossoverHz() const;
    void findKick();
    void measureMono (const float* left, const float* right);
    void paintPlot (juce::Graphics&, const Plot& area) const;
    void paintColumn (juce::Graphics&) const;

    // The ring's copy, kept between refreshes rather than allocated thirty times a second.
    std::vector<float> scopeLeft, scopeRight;
    std::vector<float> window; // symmetric Hann, not normalised

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowEndDisplay)
};
} // namespace xelo
