#pragma once

#include "kit/BrennHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qv
{
// UNDO, REDO and the snapshot slots of a BrennHistory in one small dark strip. With four or
// more slots it shows A to D; with fewer, A and B and a button that copies the live settings
// into the other slot. The history does not notify: the bar polls it.
class BrennHistoryBar : public juce::Component,
                        public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 200;

    // The history must outlive the bar.
    explicit BrennHistoryBar (BrennHistory& historyToShow);
    ~BrennHistoryBar() override;

    // Brings the buttons in line with the history; call it after driving the history
    // from elsewhere (the editor's undo keys) to show the change at once.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    class Look : public juce::LookAndFeel_V4
    {
    public:
        ~Look() override;
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    BrennHistory& history;
    Look look;
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton redoButton { "REDO" };
    std::array<juce::TextButton, 4> slotButtons;
    juce::TextButton copyButton { "A>B" };
    int separatorX = 0;

private:
    bool showsFourSlots() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrennHistoryBar)
};
} // namespace qv
