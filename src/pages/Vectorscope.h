#pragma once

#include "processor/DisplayFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// A half-disc goniometer of the output with a correlation bar: mono stands upright, a signal
// out of phase lies flat, left and right lean to their own diagonals. Its frames change only in
// update, which the Imager page calls while it is shown.
class Vectorscope : public juce::Component
{
public:
    static constexpr int frames = 2048;

    explicit Vectorscope (DisplayFeed& feed);

    // Takes the output ring's newest frames and moves the correlation a fifth of the way to
    // theirs.
    void update();

    // Phase correlation of two channels, -1 to +1; 0 when either is silent.
    static float correlationOf (const float* left, const float* right, int n);

    // Two decimals.
    static juce::String correlationText (float correlation);

    // The half disc: the centre of its baseline and its radius.
    struct Disc
    {
        float cx, cy, r;
    };
    Disc disc() const;

    void paint (juce::Graphics& g) override;

    DisplayFeed& feed;
    float left[frames] {};
    float right[frames] {};
    float correlation = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vectorscope)
};
} // namespace xelo
