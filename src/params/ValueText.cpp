#include "params/ValueText.h"

namespace xelo::text
{
namespace
{
// JUCE's integer rounding sends halves to the even neighbour (12.5 gives 12).
juce::String whole (float value) { return juce::String (juce::roundToInt (value)); }

juce::String decimals (float value, int places) { return juce::String (value, places); }
}

juce::String decibels (float value, int) { return decimals (value, 1) + " dB"; }

juce::String hertz (float value, int)
{
    // Decided on the unrounded value: 999.6 still reads "1000 Hz".
    if (value < 1000.0f)
        return whole (value) + " Hz";
    return decimals (value / 1000.0f, 2) + " kHz";
}

juce::String milliseconds (float value, int)
{
    if (value < 10.0f)
        return decimals (value, 1) + " ms";
    return whole (value) + " ms";
}

juce::String percent (float value, int) { return whole (value) + " %"; }

juce::String signedPercent (float value, int)
{
    // The sign follows the value itself, so 0.3 reads "+0 %".
    return (value > 0.0f ? "+" : "") + whole (value) + " %";
}

juce::String ratio (float value, int) { return decimals (value, 1) + ":1"; }

juce::String q (float value, int) { return decimals (value, 2); }
}
