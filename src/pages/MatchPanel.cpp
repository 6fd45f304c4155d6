/*
 * Turns the processor's assistant state into two buttons that each start a learning run or cancel
 * it, beside a clear button, two parameter knobs and the match display. Clicks go straight to the
 * processor and change nothing on the page themselves; refresh() later reads the state back and
 * updates captions and enabled flags. layout() places the children and leaves the remaining width
 * in helpArea, which paintStrip() fills with the instructions, so a layout has to come before the
 * first useful paint.
 */
#include "pages/MatchPanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace xelo
{
namespace
{
// Assistant states as the processor publishes them.
constexpr int idle = 0, capturing = 1, learning = 4, done = 5;

// Every value other than idle and done counts as running, including states that have no name here,
// so a state added to the processor is busy by default.
bool busy (int state) { return state != idle && state != done; }

// A learning button starts its run, or, while the assistant runs anything, stops it instead.
void startOrCancel (XeloMasterProcessor& processor, void (XeloMasterProcessor::*start)())
{
    // The state is read at the moment of the click, not taken from the caption, which can be one
    // tick old.
    if (busy (processor.assistantState))
        processor.cancelAssistant();
    else
        (processor.*start)();
}

void setCaption (juce::Button& button, const juce::String& text)
{
    // Compared first, so that an unchanged button is not repainted every tick.
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

// Passing id::matchChan makes the base class create the channel choice in the header. The base is
// built first, so its colour and parameters members are ready for use in this body.
MatchPanel::MatchPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::matchEq],
                   "Gives your track the tone of a reference: it learns both, and EQs the difference. Amount sets how far it goes.",
                   id::matchChan),
      display (p),
      amountKnob ("Amount", theme::accent),
      smoothingKnob ("Smoothing", theme::accent)
{
    addAndMakeVisible (display);

    learnReferenceButton.setTooltip ("Play a finished track you like through the plug-in and press this: it listens for ten seconds. "
                                     "Loading a reference file in the bar above does the same job at once, without playing it.");
    learnReferenceButton.onClick = [this] { startOrCancel (processor, &XeloMasterProcessor::startReferenceCapture); };
    learnTrackButton.setTooltip ("Play the loudest part of your own track and press this: it listens for eight seconds.");
    learnTrackButton.onClick = [this] { startOrCancel (processor, &XeloMasterProcessor::startTrackLearning); };
    clearButton.setTooltip ("Forget what was learned.");
    clearButton.onClick = [this] { processor.clearMatchLearning(); };

    for (auto* button : { &learnReferenceButton, &learnTrackButton, &clearButton })
        addAndMakeVisible (*button);

    amountKnob.bind (parameters, id::matchAmount);
    smoothingKnob.bind (parameters, id::matchSmooth);
    smoothingKnob.slider.setTooltip ("Low: follow every bump of the reference. High: only its broad shape (safer, more natural).");
    for (auto* knob : { &amountKnob, &smoothingKnob })
    {
        // Sets the slider's fill to the page's colour, after the knob was built with the general
        // accent.
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (*knob);
    }
}

MatchPanel::~MatchPanel() = default;

void MatchPanel::refresh()
{
    // Read once, so that both captions and both enabled flags describe the same state even if it
    // changes during this call.
    const int state = processor.assistantState;
    // Cancelling takes precedence over the "Again" wording: in state 1 this button reads "Cancel"
    // even if a reference is already held, and in state 5 with a reference it reads "Learn
    // Reference Again".
    setCaption (learnReferenceButton, state == capturing              ? "Cancel"
                                      : processor.hasMatchReference ? "Learn Reference Again"
                                                                    : "Learn Reference");
    setCaption (learnTrackButton, state == learning             ? "Cancel"
                                  : processor.hasMatchSource ? "Learn My Track Again"
                                                             : "Learn My Track");
    // During a run only its own button, offering "Cancel", is usable; while the assistant
    // listens or sets the loudness, neither.
    learnReferenceButton.setEnabled (! busy (state) || state == capturing);
    learnTrackButton.setEnabled (! busy (state) || state == learning);
    display.repaint();
}

void MatchPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    const int x0 = strip.getX() + 14;
    const int width = std::max (strip.getWidth() - 28, 0);
    // The strip loses 14 px at each side and 10 px at top and bottom. A 200 px strip gives a
    // height of 180, a caption of 18 and a content height of 162.
    const int height = std::max (strip.getHeight() - 20, 0);
    const int captionHeight = std::min (height, 18);
    const int contentHeight = height - captionHeight;
    const int top = strip.getY() + 10 + captionHeight;

    int rest = width;
    // Hands out width from left to right and never more than is left, so a narrow strip starves
    // the later columns instead of producing negative sizes.
    auto take = [&rest] (int wanted) {
        const int taken = std::min (rest, wanted);
        rest -= taken;
        return taken;
    };
    // The order of these calls is the order of priority. A width of 872 satisfies them all and
    // leaves rest at 414; a width of 250 gives 190, 14 and 46, then zeros.
    const int c1 = take (190), g1 = take (14), c2 = take (130), c3 = take (110), g3 = take (14);

    // The buttons share what is left of the column's height, top down.
    int free = std::max (contentHeight - 12, 0);
    auto share = [&free] (int wanted) {
        const int taken = std::min (free, wanted);
        free -= taken;
        return taken;
    };
    const int buttonX = x0 + 4, buttonWidth = std::max (c1, 8) - 8;
    int y = top + 6;
    // With a content height of 60, free starts at 48: the first button gets 30, the gap 8, the
    // second button 10, and Clear a height of 0.
    const int h1 = share (30);
    learnReferenceButton.setBounds (buttonX, y, buttonWidth, h1);
    y += h1 + share (8);
    const int h2 = share (30);
    learnTrackButton.setBounds (buttonX, y, buttonWidth, h2);
    y += h2 + share (8);
    clearButton.setBounds (buttonX, y, 80, share (26));

    // Raising the size to at least the padding before subtracting it keeps the result at zero or
    // above.
    amountKnob.setBounds (x0 + c1 + g1 + 4, top + 4, std::max (c2, 8) - 8, std::max (contentHeight, 8) - 8);
    smoothingKnob.setBounds (x0 + c1 + g1 + c2 + 4, top + 18, std::max (c3, 8) - 8, std::max (contentHeight, 36) - 36);
    // By now rest holds what the columns and gaps did not take, so this must follow every call of
    // take.
    helpArea = { x0 + c1 + g1 + c2 + c3 + g3, top, rest, contentHeight };
}

void MatchPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    // Repeats the margins and the 18 px caption height of layout(); a change to either has to be
    // made in both places, or the caption runs into the controls.
    const int width = std::max (strip.getWidth() - 28, 0);
    const int captionHeight = std::min (std::max (strip.getHeight() - 20, 0), 18);
    drawSectionLabel (g, { strip.getX() + 14, strip.getY() + 10, width, captionHeight }, "Match EQ", colour);

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.5f, false));
    g.drawFittedText ("1. The reference: load a file with the Reference button above, or play one and press Learn Reference.\n"
                      "2. Your track: play its loudest part and press Learn My Track.\n"
                      "3. Switch the module on and set Amount. 50-70 % usually sounds most natural.\n"
                      "Its boosts and cuts can move the overall level too: judge it with Level Match on. Fifteen gentle bells, no added delay.",
                      helpArea.reduced (4, 2), juce::Justification::topLeft, 9);
}
} // namespace xelo
