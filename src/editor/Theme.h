#pragma once

#include "params/ParameterIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The product's own palette and font, over the shared kit's hardware look.
namespace xelo::theme
{
inline const juce::Colour bg { 0xFFE8EAED };
inline const juce::Colour panel { 0xFFF9FAFB };
inline const juce::Colour panelHi { 0xFFE3E6EA };
inline const juce::Colour outline { 0xFFC3C8CE };
inline const juce::Colour text { 0xFF1C1E22 };
// A shade darker than the kit's dim grey, so that it reads at 4.5:1 on the body's grain.
inline const juce::Colour textDim { 0xFF545A62 };
inline const juce::Colour textInk { 0xFF16171A };
inline const juce::Colour accent { 0xFFFF7A1A };
inline const juce::Colour screen { 0xFF0B0C0E };
inline const juce::Colour screenHi { 0xFF26282C };
inline const juce::Colour screenText { 0xFFE9EAEC };
inline const juce::Colour warn { 0xFFFFB347 };
inline const juce::Colour hot { 0xFFFF3B30 };
inline const juce::Colour chromeHi { 0xFFF4F5F7 };
inline const juce::Colour chromeMid { 0xFFA9ADB4 };
inline const juce::Colour chromeLo { 0xFF5E6268 };

// By module identifier, like the pages, the chain buttons and the power switches.
inline const std::array<juce::Colour, module::count> moduleColours {
    juce::Colour (0xFFFF8C2E), // Equalizer
    juce::Colour (0xFFFF6A00), // Low End
    juce::Colour (0xFFFFA347), // Dynamics
    juce::Colour (0xFFFF5A1F), // Exciter
    juce::Colour (0xFFFFB866), // Imager
    juce::Colour (0xFFFF7F11), // Clipper
    juce::Colour (0xFFFF9440), // Maximizer
    juce::Colour (0xFFFFA64D), // Match EQ
    juce::Colour (0xFFFF7438), // Resonance
    juce::Colour (0xFFFFB04A), // Transients
    juce::Colour (0xFFE8782A), // Tape
    juce::Colour (0xFFFF9A52), // Vintage Comp
};

inline const juce::Colour good { 0xFF3FAE6A };

// By equaliser band; orange and grey alternate so that neighbouring bands stay apart.
inline const std::array<juce::Colour, 8> bandColours {
    juce::Colour (0xFFFF6A00), juce::Colour (0xFFC9CCD2), juce::Colour (0xFFFF9A3C), juce::Colour (0xFF8F959E),
    juce::Colour (0xFFFFC078), juce::Colour (0xFFE6E8EC), juce::Colour (0xFFFF7F2A), juce::Colour (0xFFB0B5BD),
};

// The default typeface at that height.
juce::Font font (float height, bool bold);

// A colour of the palette as text on the light surfaces (the grained body, its pockets and
// panels): the same hue, darkened just enough to reach the ratio there; 4.5:1 for body text,
// 3:1 for bold text of 14 pt or more.
juce::Colour onLight (juce::Colour colour, double ratio = 4.5);

// Text on a lit surface of that colour: ink or white, whichever reads better.
juce::Colour textOn (juce::Colour surface);
} // namespace xelo::theme
