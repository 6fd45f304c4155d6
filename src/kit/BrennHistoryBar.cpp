/*
 * Draws the strip and turns clicks into calls on the history. Each click handler changes the
 * history and then calls refresh(), which copies the state of the undo and redo lists and the
 * active slot onto the buttons; a timer repeats that copy, so changes made elsewhere show up too.
 * The buttons hold no state of their own that matters. The number of slots picks one of two
 * layouts, read in the constructor for visibility and again in resized() for bounds, so it has to
 * stay the same while the bar lives.
 */
#include "kit/BrennHistoryBar.h"

#include "kit/HardwareKit.h"

#include <algorithm>

namespace qv
{
BrennHistoryBar::BrennHistoryBar (BrennHistory& historyToShow) : history (historyToShow)
{
    static constexpr const char* slotNames[] { "A", "B", "C", "D" };
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].setButtonText (slotNames[i]);

    // Every button is shown here first, because addAndMakeVisible turns visibility on; the calls
    // below that hide the unused ones must therefore come after this loop.
    for (auto* button : { &undoButton, &redoButton, &slotButtons[0], &slotButtons[1], &slotButtons[2],
                          &slotButtons[3], &copyButton })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&look);
    }

    const bool fourSlots = showsFourSlots();
    slotButtons[2].setVisible (fourSlots);
    slotButtons[3].setVisible (fourSlots);
    copyButton.setVisible (! fourSlots);

    undoButton.setTooltip ("Undo the last change (Cmd/Ctrl+Z)");
    redoButton.setTooltip ("Redo (Cmd/Ctrl+Shift+Z)");
    if (fourSlots)
    {
        for (auto& button : slotButtons)
            button.setTooltip ("Snapshot: switch to compare. One you have not used yet starts as a copy of what you hear now.");
    }
    else
    {
        slotButtons[0].setTooltip ("Compare: settings A");
        slotButtons[1].setTooltip ("Compare: settings B");
    }
    copyButton.setTooltip ("Copy the settings you hear now into the other slot");

    // Refreshing in the handler shows the result at once instead of at the next tick, up to 200 ms
    // later.
    undoButton.onClick = [this] { history.undo(); refresh(); };
    redoButton.onClick = [this] { history.redo(); refresh(); };
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].onClick = [this, i] { history.selectSlot ((int) i); refresh(); };
    copyButton.onClick = [this] { history.copyToNextSlot(); refresh(); };

    refresh();
    startTimer (refreshIntervalMs);
}

BrennHistoryBar::~BrennHistoryBar()
{
    // The buttons hold a pointer to look, so it is taken away from all seven before members start
    // to be destroyed.
    for (auto* button : { &undoButton, &redoButton, &slotButtons[0], &slotButtons[1], &slotButtons[2],
                          &slotButtons[3], &copyButton })
        button->setLookAndFeel (nullptr);
}

bool BrennHistoryBar::showsFourSlots() const
{
    return history.slots.size() >= 4;
}

// Setting the toggle states sends no notification: a notified change would count as a click and
// run selectSlot() from inside a mere update.
void BrennHistoryBar::refresh()
{
    undoButton.setEnabled (! history.undoList.empty());
    redoButton.setEnabled (! history.redoList.empty());

    // The slot buttons only ever show the history's choice; they never toggle themselves.
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].setToggleState ((int) i == history.activeSlot, juce::dontSendNotification);

    // With two slots the label names the direction of the copy, from the active slot to the other.
    // With four the button is hidden and the text has no effect.
    copyButton.setButtonText (history.activeSlot == 0 ? "A>B" : "B>A");
}

void BrennHistoryBar::timerCallback()
{
    refresh();
}

void BrennHistoryBar::paint (juce::Graphics& g)
{
    g.setColour (ui::C::dark.withAlpha ((juce::uint8) 0xD9));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    g.setColour (ui::C::chromeLo);
    // The line stands where the last resized() put it, with 5 px free above and below.
    g.fillRect (separatorX, 5, 1, std::max (0, getHeight() - 10));
}

void BrennHistoryBar::resized()
{
    // Narrow bars scale the fixed pieces down; wide ones give the extra room to the slots.
    const float scale = std::min (1.0f, (float) getWidth() / 214.0f);
    const auto scaled = [scale] (float width) { return juce::roundToInt (width * scale); };

    const int y = 3, height = std::max (0, getHeight() - 6);
    int x = 3, remaining = std::max (0, getWidth() - 6);

    // Cuts the next piece off the left end of the free space, so the order of the calls is the
    // order on screen, and a call whose result is dropped is a gap. The clamp keeps remaining from
    // going below zero: once the space is used up, or for a negative width, a piece is simply 0
    // wide.
    const auto take = [&] (int wanted)
    {
        const int width = juce::jlimit (0, remaining, wanted);
        const int left = x;
        x += width;
        remaining -= width;
        return juce::Rectangle<int> (left, y, width, height);
    };

    undoButton.setBounds (take (scaled (46.0f)));
    take (2);
    redoButton.setBounds (take (scaled (46.0f)));
    take (scaled (5.0f));
    separatorX = x;
    take (scaled (6.0f));

    if (showsFourSlots())
    {
        // The 6 px are the three gaps of 2. At a width of 214 the pieces before this leave 103, so
        // each slot gets 97 / 4 = 24 px and one pixel stays free at the right.
        const int slotWidth = (remaining - 6) / 4;
        for (size_t i = 0; i < slotButtons.size(); ++i)
        {
            if (i > 0)
                take (2);
            slotButtons[i].setBounds (take (slotWidth));
        }
    }
    else
    {
        slotButtons[0].setBounds (take (scaled (26.0f)));
        take (2);
        slotButtons[1].setBounds (take (scaled (26.0f)));
        take (scaled (4.0f));
        copyButton.setBounds (take (remaining));
    }
}

BrennHistoryBar::Look::~Look() = default;

void BrennHistoryBar::Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The active slot stays orange even while it is hovered or held down, since the toggle state
    // is tested first.
    juce::Colour colour = ui::C::panel;
    if (button.getToggleState())
        colour = ui::C::orange;
    else if (shouldDrawButtonAsDown)
        colour = ui::C::panelHi.brighter (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = ui::C::panelHi;

    g.setColour (colour);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) std::max (0, button.getWidth() - 1),
                            (float) std::max (0, button.getHeight() - 1), 4.0f);
}

void BrennHistoryBar::Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (ui::font (11.0f, true));

    if (button.getToggleState())
        g.setColour (ui::C::dark);
    else if (button.isEnabled())
        g.setColour (ui::C::text);
    else
        g.setColour (ui::C::textDim.withAlpha ((juce::uint8) 0x80));

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}
} // namespace qv
