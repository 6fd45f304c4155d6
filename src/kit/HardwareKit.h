#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's shared hardware look: a light grey metal body with a faint brushed grain,
// panels sunk into recessed pockets and dark keycap buttons. Angles in the kit are radians
// from twelve o'clock, clockwise, as the framework's own arcs use them.
namespace qv
{
namespace ui
{
// Palette of the kit's flat widgets. Fixed values: each file that includes the kit holds its
// own copy.
namespace C
{
const juce::Colour bg { 0xFFE8EAED };
const juce::Colour panel { 0xFFF9FAFB };
const juce::Colour panelHi { 0xFFE3E6EA };
const juce::Colour orange { 0xFFFF6A13 };
const juce::Colour orangeHi { 0xFFFFA04D };
const juce::Colour orangeLo { 0xFFB8460A };
const juce::Colour chromeHi { 0xFFF4F6F9 };
const juce::Colour chrome { 0xFFBFC5CC };
const juce::Colour chromeLo { 0xFF5C636B };
const juce::Colour text { 0xFF1C1E22 };
const juce::Colour textDim { 0xFF5F656D };
const juce::Colour dark { 0xFF0C0D0F };
const juce::Colour screenLine { 0xFF2A2D32 };
const juce::Colour screenCell { 0xFF1F2125 };
} // namespace C

// The default typeface at that height.
juce::Font font (float height, bool bold);
} // namespace ui

namespace hw
{
// Palette of the hardware surfaces.
namespace col
{
const juce::Colour body { 0xFFD9DCDF };
const juce::Colour pocket { 0xFFDEE1E4 };
const juce::Colour screen { 0xFF07080A };
const juce::Colour legend { 0xFF2B2F34 };
const juce::Colour legendDim { 0xFF6B7178 };
const juce::Colour orange { 0xFFFF6A13 };
} // namespace col

// A recessed panel over area, with a light lower lip.
void drawPocket (juce::Graphics& g, juce::Rectangle<float> area);

// A dark keycap filling area; a pressed cap sits 0.8 px lower on a shorter shadow.
void drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, bool pressed);

// The brushed-metal grain: 256 x 256 faint horizontal streaks, built on the first call and
// shared for the life of the process.
const juce::Image& grainTile();

// Tiles the grain over area. The tile is anchored at the context's origin, so partial
// repaints of one component line up with the rest of it.
void fillGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity);
} // namespace hw
} // namespace qv
