/*
 * Shows all eight bands in a display and one strip of controls that is re-pointed at whichever
 * band is selected. A click on a numbered button goes to the display's selectBand(), and
 * onBandSelected brings the choice back to bindBand(), which rebinds and recolours the controls
 * and lights the button. refresh() collects each band's gain movement and feeds both spectra; the
 * status line takes its text and colour from that movement. layout() has to run before
 * paintStrip() and statusBounds(), which work from the dynamicArea it stores.
 */
#include "pages/EqPanel.h"

#include "editor/Theme.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
EqPanel::EqPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::equalizer],
                   "Eight bands, each for stereo, mid or side. Any bell or shelf can be dynamic: it only moves when that frequency gets loud.",
                   {}),
      display (parameters, feed),
      onToggle ("Band On", theme::accent),
      dynToggle ("Dynamic", theme::accent),
      typeBox ("Type"),
      chanBox ("Channel"),
      freqKnob ("Frequency", theme::accent),
      gainKnob ("Gain", theme::accent),
      qKnob ("Q", theme::accent),
      threshKnob ("Threshold", theme::accent),
      rangeKnob ("Range", theme::accent)
{
    addAndMakeVisible (display);

    for (int b = 0; b < EqDisplay::bandCount; ++b)
    {
        auto& button = bandButtons[(size_t) b];
        button.setButtonText (juce::String (b + 1));
        // A click must not flip the button by itself. bindBand() sets all eight states, so
        // clicking the band that is already selected leaves its button lit.
        button.setClickingTogglesState (false);
        button.setColour (juce::TextButton::buttonOnColourId, theme::bandColours[(size_t) b].withAlpha ((juce::uint8) 0x73));
        // b is captured by value, because the loop variable is gone by the time a click arrives.
        button.onClick = [this, b] { display.selectBand (b); };
        addAndMakeVisible (button);
    }

    dynToggle.button.setTooltip ("Dynamic: the band's gain moves by up to Range, but only while the level around its frequency is "
                                 "above Threshold. Negative Range tames a harsh or boomy spot only when it sticks out. Works on "
                                 "bells and shelves.");
    for (juce::Component* control : std::initializer_list<juce::Component*> { &onToggle, &dynToggle, &typeBox, &chanBox, &freqKnob,
                                                                             &gainKnob, &qKnob, &threshKnob, &rangeKnob })
        addAndMakeVisible (control);

    display.onBandSelected = [this] (int band) { bindBand (band); };
    // Called directly, not through display.selectBand(), which does nothing for a band that is
    // already selected. Both selections start at 1, so that route would leave the strip unbound.
    bindBand (1);
}

void EqPanel::bindBand (int band)
{
    // Clamped before it is stored, since selectedBand later indexes the colours and movement
    // without a further check: 8 becomes 7 and -1 becomes 0.
    band = juce::jlimit (0, EqDisplay::bandCount - 1, band);
    selectedBand = band;
    // Set directly as well, so that a page asked for a band keeps its display on the same one.
    display.selected = band;
    const auto bandColour = theme::bandColours[(size_t) band];

    onToggle.button.setColour (juce::ToggleButton::tickColourId, bandColour);
    dynToggle.button.setColour (juce::ToggleButton::tickColourId, bandColour);

    auto& tree = parameters;
    onToggle.bind (tree, id::eq (band, "on"));
    typeBox.bind (tree, id::eq (band, "type"));
    chanBox.bind (tree, id::eq (band, "chan"));
    freqKnob.bind (tree, id::eq (band, "freq"));
    gainKnob.bind (tree, id::eq (band, "gain"));
    qKnob.bind (tree, id::eq (band, "q"));
    dynToggle.bind (tree, id::eq (band, "dyn"));
    threshKnob.bind (tree, id::eq (band, "thresh"));
    rangeKnob.bind (tree, id::eq (band, "range"));

    for (auto* knob : { &freqKnob, &gainKnob, &qKnob, &threshKnob, &rangeKnob })
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, bandColour);
        knob->repaint();
    }

    // Set without notification, so that lighting a button does not count as a click and run
    // selectBand() again from inside this method.
    for (int b = 0; b < EqDisplay::bandCount; ++b)
        bandButtons[(size_t) b].setToggleState (b == band, juce::dontSendNotification);
    repaint();
}

void EqPanel::refresh()
{
    // Every band is updated, not just the selected one, so the status line has a current value as
    // soon as another band is chosen.
    for (int b = 0; b < EqDisplay::bandCount; ++b)
    {
        // Signed: a cut shows as a cut.
        auto& held = movement[(size_t) b];
        held = ActivityMeter::hold (held, feed.equalizerMovement[b].take(), 0.85f);
    }

    display.inputAnalyzer.update (feed.inputScope, feed.sampleRate.load());
    display.outputAnalyzer.update (feed.outputScope, feed.sampleRate.load());
    display.repaint();
    // Only the status line changes with the meter; the knobs beside it repaint themselves.
    repaint (statusBounds());
}

void EqPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    auto area = strip.reduced (14, 10);
    // Each removeFrom call cuts its piece off the remaining area, so the order of these steps is
    // the layout. The caption and eight buttons need 70 + 8 * 44 = 422 px; in a narrower strip the
    // last buttons shrink to nothing.
    auto bandRow = area.removeFromTop (30);
    bandRow.removeFromLeft (70); // the "BAND" caption
    for (auto& button : bandButtons)
        button.setBounds (bandRow.removeFromLeft (44).reduced (3));
    area.removeFromTop (14);

    auto column = area.removeFromLeft (180);
    onToggle.setBounds (column.removeFromTop (30).reduced (20, 0));
    column.removeFromTop (8);
    typeBox.setBounds (column.removeFromTop (44).reduced (10, 0));
    column.removeFromTop (4);
    chanBox.setBounds (column.removeFromTop (44).reduced (10, 0));

    area.removeFromLeft (10);
    for (auto* knob : { &freqKnob, &gainKnob, &qKnob })
        knob->setBounds (area.removeFromLeft (104).reduced (4));
    area.removeFromLeft (14);

    // Stored before the cuts below, because paintStrip() draws the divider along its left edge and
    // statusBounds() measures from its corner.
    dynamicArea = area;
    // The switch starts 8 px in and is at most 110 px wide, so it ends at 118, 8 px before the
    // status line at 126. The lower limit of 0 keeps a narrow section from giving a negative
    // width.
    dynToggle.setBounds (area.getX() + 8, area.getY(), std::clamp (area.getWidth() - 16, 0, 110), std::min (area.getHeight(), 28));
    area.removeFromTop (28 + 4);
    area.removeFromLeft (10);
    for (auto* knob : { &threshKnob, &rangeKnob })
        knob->setBounds (area.removeFromLeft (96).reduced (2, 0));
}

void EqPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    // The caption's box repeats the insets of layout() (14 and 10 px, 30 px high) and stays inside
    // the 70 px left free there; change both together.
    g.setColour (theme::textDim);
    g.setFont (theme::font (12.0f, true));
    g.drawText ("BAND", juce::Rectangle<int> (strip.getX() + 14, strip.getY() + 10, std::min (std::max (strip.getWidth() - 28, 0), 64),
                                              std::min (std::max (strip.getHeight() - 20, 0), 30)),
                juce::Justification::centredLeft, true);

    g.setColour (theme::outline);
    g.fillRect (dynamicArea.getX(), dynamicArea.getY(), 1, dynamicArea.getHeight());

    g.setColour (statusColour());
    g.setFont (theme::font (11.5f, true));
    g.drawText (statusText(), statusBounds(), juce::Justification::centredLeft, true);
}

juce::Rectangle<int> EqPanel::statusBounds() const
{
    // A section 300 px wide gives the text 166 px, which ends 8 px before the right edge (126 +
    // 166 = 292). At 134 px or less the width is 0, never negative.
    const int width = dynamicArea.getWidth() < 135 ? 0 : dynamicArea.getWidth() - 134;
    return { dynamicArea.getX() + 126, dynamicArea.getY(), width, std::clamp (dynamicArea.getHeight(), 0, 28) };
}

bool EqPanel::selectedIsDynamic() const
{
    // The raw value of a switch is a float, so it is compared with the midpoint. A missing
    // parameter counts as not dynamic.
    const auto* dynamic = parameters.getRawParameterValue (id::eq (selectedBand, "dyn"));
    return dynamic != nullptr && dynamic->load() > 0.5f;
}

juce::String EqPanel::statusText() const
{
    if (! selectedIsDynamic())
        return "static";
    const float held = movement[(size_t) selectedBand];
    // Only the plus has to be added, as a negative number brings its own minus: 2.34 reads "moving
    // +2.3 dB" and -1.5 reads "moving -1.5 dB".
    return "moving " + juce::String (held > 0.0f ? "+" : "") + juce::String (held, 1) + " dB";
}

juce::Colour EqPanel::statusColour() const
{
    // Movement of 0.1 dB or less, up or down, keeps the dim colour, although the text already says
    // "moving" for any dynamic band.
    if (selectedIsDynamic() && std::abs (movement[(size_t) selectedBand]) > 0.1f)
        return theme::bandColours[(size_t) selectedBand].darker (0.3f);
    return theme::textDim;
}
} // namespace xelo
