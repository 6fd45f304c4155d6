/*
 * Draws the loaded reference track as level bars with its name on top, and turns mouse positions
 * into seek requests. The strip keeps no playback state: each paint reads the position, bars and
 * name from the processor, and a click or drag only leaves a wanted position there. The lit part
 * therefore moves when the processor's position does, not with the mouse itself.
 */
#include "editor/ReferenceStrip.h"

#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
ReferenceStrip::ReferenceStrip (XeloMasterProcessor& p) : processor (p) {}

void ReferenceStrip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The half-pixel inset leaves room at the edges, and the lower bounds keep the sizes from
    // going negative in a strip not yet laid out.
    const juce::Rectangle<float> background (0.5f, 0.5f, (float) std::max (w - 1, 0), (float) std::max (h - 1, 0));
    g.setColour (theme::screen);
    g.fillRoundedRectangle (background, 4.0f);

    if (! processor.referenceLoaded.load())
    {
        g.setColour (theme::screenText.withAlpha ((juce::uint8) 0x8C));
        g.setFont (theme::font (11.0f, false));
        g.drawText ("No reference track loaded", background.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);
        return;
    }

    const float x0 = 3.5f, y0 = 3.5f;
    const auto width = (float) std::max (w - 7, 0), height = (float) std::max (h - 7, 0);
    const auto& overview = processor.referenceOverview;
    // An empty overview skips the bars, and with them the divisions by count, but the name is
    // still drawn.
    const auto count = (int) overview.size();
    if (count > 0)
    {
        // Read once, so that all bars of a paint are compared with the same position.
        const float played = processor.referencePosition.load();
        // With 800 bars in 400 px each has 0.5 px; it is drawn 1 px wide and overlaps its
        // neighbour instead of fading.
        const float barWidth = std::max (width / (float) count, 1.0f);
        const auto unplayed = theme::chromeMid.withAlpha ((juce::uint8) 0xB2);
        for (int i = 0; i < count; ++i)
        {
            // The square root lifts quiet passages above what a linear scale would show.
            const float barHeight = std::max (std::sqrt (std::clamp (overview[(size_t) i], 0.0f, 1.0f)) * height, 1.0f);
            // A bar lights as soon as playback passes its left edge: of 4 bars at position 0.5,
            // bars 0 and 1 are lit and bar 2 is not.
            g.setColour (played > (float) i / (float) count ? theme::accent : unplayed);
            g.fillRect (x0 + width * (float) i / (float) count, y0 + (height - barHeight) * 0.5f, barWidth, barHeight);
        }
    }

    // The name over the bars, on a plate of the screen's black the size of the name; at most
    // three fifths of the strip, so that a narrow strip still shows the track beside it.
    const auto nameFont = theme::font (10.5f, true);
    // At a width of 200 the name gets at most 112 px, and the plate, 6 px wider, stays under the
    // 120 px that are three fifths. An empty name or a very narrow strip gives 0 and no plate.
    const float nameWidth = std::min (nameFont.getStringWidthFloat (processor.referenceName), std::max (0.6f * width - 8.0f, 0.0f));
    if (nameWidth > 0.0f)
    {
        g.setColour (theme::screen.withAlpha ((juce::uint8) 0xD9));
        g.fillRoundedRectangle (juce::Rectangle<float> (4.5f, y0 + 1.0f, nameWidth + 6.0f, std::max (height - 2.0f, 0.0f)), 3.0f);
    }
    g.setColour (theme::screenText);
    g.setFont (nameFont);
    g.drawText (processor.referenceName, juce::Rectangle<float> (7.5f, y0, nameWidth + 2.0f, height), juce::Justification::centredLeft, true);
}

void ReferenceStrip::mouseDown (const juce::MouseEvent& e) { seekTo (e.position.x); }

void ReferenceStrip::mouseDrag (const juce::MouseEvent& e) { seekTo (e.position.x); }

void ReferenceStrip::seekTo (float x)
{
    if (! processor.referenceLoaded.load())
        return;
    // In a strip 206 px wide, x = 103 gives 100 / 200 = 0.5. A drag goes on reporting positions
    // outside the strip, hence the clamp; the divisor is at least 1, so a tiny strip cannot divide
    // by zero.
    const float position = std::clamp ((x - 3.0f) / (float) std::max (getWidth() - 6, 1), 0.0f, 1.0f);
    // Overwrites a request still waiting there, so the latest position of a drag wins.
    processor.referenceSeek.exchange (position);
}
} // namespace xelo
