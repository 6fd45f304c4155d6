#pragma once

#include <juce_core/juce_core.h>

// Value-to-text functions of the continuous parameters. Each takes the value in
// real units and the host's maximum length (ignored), so it can be handed to a
// parameter as it is.
namespace xelo::text
{
juce::String decibels (float value, int maximumLength = 0);       // "-3.5 dB"
juce::String hertz (float value, int maximumLength = 0);          // "120 Hz", "4.00 kHz"
juce::String milliseconds (float value, int maximumLength = 0);   // "0.3 ms", "150 ms"
juce::String percent (float value, int maximumLength = 0);        // "50 %"
juce::String signedPercent (float value, int maximumLength = 0);  // "+50 %"
juce::String ratio (float value, int maximumLength = 0);          // "2.0:1"
juce::String q (float value, int maximumLength = 0);              // "0.71"
}
