/*
 * Builds the tape page: connects four knobs and a speed box to their parameters, places them in
 * the strip and feeds the display its meter value. Parameter changes do not pass through this
 * class, as the display reads the parameters itself when it paints. The periodic work is in
 * refresh, which carries the held peak over from one call to the next. layout has to run before
 * paintStrip, because it sets the textArea that the help text is drawn in.
 */
#include "pages/TapePanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"

#include <algorithm>
#include <utility>

namespace xelo
{
TapePanel::TapePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::tape],
                   "Tape colour: gentle saturation that rounds the loudest parts, a low bump, and a softer top. Slower tape = darker and fatter.",
                   id::tapeChan),
      display (parameters, feed),
      driveKnob ("Drive", theme::accent),
      bumpKnob ("Low Bump", theme::accent),
      highKnob ("High Softening", theme::accent),
      mixKnob ("Mix", theme::accent),
      speedBox ("Tape Speed")
{
    addAndMakeVisible (display);

    const std::pair<Knob*, const juce::String*> knobs[] {
        { &driveKnob, &id::tapeDrive }, { &bumpKnob, &id::tapeBump }, { &highKnob, &id::tapeHigh }, { &mixKnob, &id::tapeMix }
    };
    // Binding and colouring go through one table, so a further knob needs a row here as well as
    // its own place in layout. The page colour set here replaces the accent colour for the rotary
    // fill.
    for (const auto& [knob, parameterId] : knobs)
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        knob->bind (parameters, *parameterId);
        addAndMakeVisible (*knob);
    }
    speedBox.bind (parameters, id::tapeSpeed);
    addAndMakeVisible (speedBox);

    driveKnob.slider.setTooltip ("How hard the tape is hit. Quiet parts keep their level, loud parts are rounded off.");
    bumpKnob.slider.setTooltip ("The low-end lift tape heads add: around 40 Hz at 7.5 ips, 60 Hz at 15 ips, 105 Hz at 30 ips.");
    highKnob.slider.setTooltip ("Makes the top end saturate first, so bright hats and cymbals lose their edge the way they do on tape.");
}

void TapePanel::refresh()
{
    // The previous level goes back in as the held value, so a short peak stays visible over
    // several refreshes. The repaint must follow, since paint reads level.
    display.level = ActivityMeter::hold (display.level, feed.tapeSaturation.take(), 0.9f);
    display.repaint();
}

void TapePanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    const int sx = strip.getX(), sy = strip.getY();
    // Margins of 14 px at the sides and 10 px at top and bottom. lh is the caption row and H2 the
    // height left for the controls; paintStrip repeats these sums and must stay in step.
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int lh = std::min (H, 18), H2 = H - lh;
    auto atLeast0 = [] (int v) { return std::max (v, 0); };

    // Columns are handed out from left to right, and each takes its wished width or what is left.
    // A strip 600 px wide gives W = 572: 150 for the drive, 130 for the speed, 108, 108 and 76 for
    // the three small knobs, and nothing for the text.
    const int a = std::min (W, 150);
    driveKnob.setBounds (sx + 18, sy + lh + 14, atLeast0 (a - 8), atLeast0 (H2 - 8));

    const int b = std::min (W - a, 130);
    // The box keeps its fixed 118 by 46 px and is centred in its column, 6 px from the left edge
    // at the full 130.
    speedBox.setBounds (sx + a + 14 + (b - 118) / 2, sy + lh + 10 + (H2 - 46) / 2, 118, 46);

    int rest = W - a - b;
    const int c = std::min (rest, 108);
    rest -= c;
    const int d = std::min (rest, 108);
    rest -= d;
    const int e = std::min (rest, 108);
    rest -= e;
    // The small knobs sit 18 px inside the control area at top and bottom where the drive knob
    // sits 4 px inside, which makes drive the largest.
    bumpKnob.setBounds (sx + a + b + 18, sy + lh + 28, atLeast0 (c - 8), atLeast0 (H2 - 36));
    highKnob.setBounds (sx + a + b + c + 18, sy + lh + 28, atLeast0 (d - 8), atLeast0 (H2 - 36));
    mixKnob.setBounds (sx + a + b + c + d + 18, sy + lh + 28, atLeast0 (e - 8), atLeast0 (H2 - 36));

    const int f = std::min (rest, 10);
    rest -= f;
    // The text gets whatever width the columns left over, which may be 0.
    textArea = { sx + 14 + a + b + c + d + e + f, sy + lh + 10, rest, H2 };
}

void TapePanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int lh = std::min (H, 18);
    drawSectionLabel (g, { strip.getX() + 14, strip.getY() + 10, W, lh }, "Tape (2x oversampled)", colour);

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.5f, false));
    g.drawFittedText ("The red line on the curve is your loudest moment: left of the bend it is clean, on the bend it is "
                      "being rounded.\nStart around 30 % drive at 15 ips.",
                      textArea.getX() + 4, textArea.getY() + 2, std::max (textArea.getWidth() - 8, 0),
                      std::max (textArea.getHeight() - 4, 0), juce::Justification::topLeft, 8);
}
} // namespace xelo
