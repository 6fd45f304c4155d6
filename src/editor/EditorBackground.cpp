/*
 * Paints the editor window behind its child controls. What depends on the window's size and pixel
 * scale alone goes into an image that is kept between repaints, and the signal line, two captions
 * and the selection marker are drawn over it on each call. Positions come from the bounds that the
 * layout code stored, so the layout has to run before the first paint and again after the module
 * order changes.
 */
#include "editor/PluginEditor.h"

#include "kit/HardwareKit.h"

#include <algorithm>

namespace xelo
{
namespace
{
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // Colour and font are whatever the caller last set on g; text too long for its area ends in an
    // ellipsis.
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
} // namespace

void XeloMasterEditor::paint (juce::Graphics& g)
{
    // The grain costs several milliseconds over the whole window, and the timer repaints parts of
    // it thirty times a second: what depends on the size alone is drawn once per size.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The scale is part of the key, since the image holds physical pixels: at the same size, a
    // display with another scale needs a new one. Anything else that changes what
    // paintFixedBackground() draws would leave the old picture standing.
    if (background.isNull() || backgroundScale != scale || backgroundSize != getLocalBounds())
    {
        backgroundScale = scale;
        backgroundSize = getLocalBounds();
        // At scale 1.5 a 1000 by 600 window gets a 1500 by 900 image. The lower limit of 1 keeps
        // the image valid when the window has no area. The pixels start uncleared, so the fixed
        // background has to begin with a fill of the whole window.
        background = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) getWidth() * scale)),
                                  std::max (1, juce::roundToInt ((float) getHeight() * scale)), false, juce::SoftwareImageType());
        juce::Graphics cached (background);
        // Lets paintFixedBackground() work in the same logical units as the layout while it fills
        // physical pixels.
        cached.addTransform (juce::AffineTransform::scale (scale));
        paintFixedBackground (cached);
    }
    // Only what the clip shows: the framework would otherwise go over every line of the image.
    const auto shown = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (background.getBounds());
    // The translation is in image pixels and has to come before the scaling. At scale 1.5 a clip
    // from x 10 to 21 becomes pixels 15 to 32, rounded outwards, and pixel 15 lands on x 10 again.
    if (! shown.isEmpty())
        g.drawImageTransformed (background.getClippedImage (shown),
                                juce::AffineTransform::translation ((float) shown.getX(), (float) shown.getY()).scaled (1.0f / scale));

    // The signal line, the captions over it and the selection marker follow the order and the
    // selection.
    const auto first = powerToggles[(size_t) shownOrder[0]]->getBounds();
    // The maximizer is the last row that layoutChain() places, so the line ends at the middle of
    // its toggle.
    const auto last = powerToggles[module::maximizer]->getBounds();
    const int lineY = first.getY() + first.getHeight() / 2;
    // One pixel back from the middle, because the line is two pixels wide.
    const int lineX = first.getX() + first.getWidth() / 2 - 1;
    g.setColour (theme::accent.withAlpha ((juce::uint8) 0x59));
    g.fillRect (lineX, lineY, 2, last.getY() + last.getHeight() / 2 - lineY);

    // The line runs on through the caption row: the caption starts clear of it.
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    // withLeft() keeps the right edge, so the caption gets narrower instead of moving. At full
    // column width the line starts at x 32 and the caption moves from 22 to 38.
    drawCaption (g, "OUTPUT STAGE (ALWAYS LAST)", outputStageCaption.toFloat().withLeft ((float) std::max (outputStageCaption.getX(), lineX + 6)));
    drawCaption (g, "EXPORT", exportCaption.toFloat());

    if (! balanceShown)
    {
        const auto b = chainButtons[(size_t) selectedModule].getBounds().toFloat();
        g.setColour (theme::accent.withAlpha ((juce::uint8) 0x4C));
        // A faint bar 7 px wide with a solid one of 3 px centred in it; together they fill the 8
        // px that layoutChain() leaves free to the right of the button.
        g.fillRoundedRectangle (b.getRight() + 1.0f, b.getY(), 7.0f, b.getHeight(), 3.0f);
        g.setColour (theme::accent);
        g.fillRoundedRectangle (b.getRight() + 3.0f, b.getY(), 3.0f, b.getHeight(), 1.5f);
    }
}

void XeloMasterEditor::paintFixedBackground (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const auto w = (float) W, h = (float) H;
    // These limits repeat those in resized(). Change them in both places, or the bar and pockets
    // part from the controls on them.
    const int tb = std::min (H, 58);
    const int cw = std::min (W, 230);
    const int rw = std::min (W - cw, 210);
    const int A = std::max (0, H - tb - 20);

    g.setColour (qv::hw::col::body);
    g.fillRect (0.0f, 0.0f, w, h);
    qv::hw::fillGrain (g, { 0.0f, 0.0f, w, h }, 0.35f);

    // A lit top and left edge, a shaded bottom and right one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (0.0f, 0.0f, 1.0f, h);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);

    // Top bar.
    g.setColour (juce::Colour (0xFFECEEF0));
    g.fillRect (0.0f, 0.0f, w, (float) tb);
    qv::hw::fillGrain (g, { 0.0f, 0.0f, w, (float) tb }, 0.3f);
    g.setColour (juce::Colours::white);
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    // Goes over the white row just drawn, tinting it at 60% opacity.
    g.setColour (theme::chromeHi.withAlpha ((juce::uint8) 0x99));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.setColour (juce::Colours::black);
    // With a 58 px bar this is row 55, directly above the accent stripe in rows 56 and 57.
    g.fillRect (0.0f, (float) tb - 3.0f, w, 1.0f);

    g.setGradientFill ({ theme::accent.brighter (0.3f), 0.0f, 0.0f, theme::accent.darker (0.3f), w, 0.0f, false });
    g.fillRect (0.0f, (float) tb - 2.0f, w, 2.0f);

    // Logo: a lit triangle pointing up.
    const int lw = std::min (std::max (0, cw - 36), 30);
    const int lh = std::max (0, tb - 20);
    // Centres the 26 px triangle in its box: at full size the box is 30 by 38, which puts the
    // corner at (20, 16).
    const float x0 = 18.0f + (float) (lw - 26) / 2.0f, y0 = 10.0f + (float) (lh - 26) / 2.0f;
    juce::Path logo;
    logo.addTriangle (x0, y0 + 26.0f, x0 + 13.0f, y0, x0 + 26.0f, y0 + 26.0f);
    g.setGradientFill ({ theme::accent.brighter (0.4f), x0 + 13.0f, y0, theme::accent.darker (0.4f), x0 + 13.0f, y0 + 26.0f, false });
    g.fillPath (logo);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.strokePath (logo, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Title with a light shadow one pixel lower, and the subtitle after it.
    const int tx = 18 + lw + 8;
    const int tw = std::max (0, std::max (0, cw - 36) - lw - 8);
    const auto titleFont = theme::font (19.0f, true);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
    drawCaption (g, "TORLYN", juce::Rectangle<int> (tx, 11, tw, lh).toFloat());
    g.setColour (theme::textInk);
    drawCaption (g, "TORLYN", juce::Rectangle<int> (tx, 10, tw, lh).toFloat());
    // Measured with the title's own font, since the subtitle, set in a smaller one, starts 6 px
    // after the title's end.
    const int tl = juce::roundToInt (titleFont.getStringWidthFloat ("TORLYN"));
    g.setFont (theme::font (11.0f, true));
    g.setColour (theme::onLight (theme::accent));
    drawCaption (g, "MASTERING", juce::Rectangle<int> (tx + tl + 6, 12, std::max (0, tw - tl - 6), lh).toFloat());

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    // A 14 px strip that ends 1 px above the box; the boxes need their bounds from resized() by
    // now.
    const auto above = [] (juce::Rectangle<int> r) { return juce::Rectangle<int> (r.getX(), r.getY() - 15, r.getWidth(), 14).toFloat(); };
    drawCaption (g, "PRESET", above (presetBox.getBounds()));
    drawCaption (g, "TECHNO TARGET", above (targetBox.getBounds()));

    // Chain column.
    qv::hw::drawPocket (g, juce::Rectangle<int> (10, tb + 10, std::max (0, cw - 20), A).toFloat());
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    // Uses the header strip of up to 30 px that resized() keeps above chainArea. The inner maximum
    // keeps the width from going negative in a narrow window.
    drawCaption (g, "SIGNAL CHAIN", juce::Rectangle<int> (22, tb + 10, std::max (12, cw - 20) - 12, std::min (A, 30)).toFloat());

    // Meter column.
    qv::hw::drawPocket (g, juce::Rectangle<int> (W - rw + 10, tb + 10, std::max (0, rw - 20), A).toFloat());

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    // Fits in the 70 px that resized() leaves free at the start of the monitoring row.
    drawCaption (g, "LISTEN TO", juce::Rectangle<int> (monitorRow.getX(), monitorRow.getY(), 66, monitorRow.getHeight()).toFloat());
}
} // namespace xelo
