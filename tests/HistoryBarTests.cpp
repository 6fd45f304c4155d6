/*
 * Checks a button bar that drives an undo history: where its buttons sit at several widths, which
 * are enabled or lit, their tooltips and the painted pixels. Parameter changes go into the
 * processor, the history commits them on its ticks, and the bar picks up the result on its own
 * poll or right after a click. The fixture stops the history's timer, so tests call timerCallback
 * by hand and no message loop is needed. Four slots show four slot buttons; two slots hide the
 * last two and show the copy button instead.
 */
#include "BareProcessor.h"
#include "PaintSupport.h"
#include "kit/BrennHistoryBar.h"
#include "kit/HardwareKit.h"

namespace
{
class TwoParameters : public BareProcessor
{
public:
    TwoParameters() : BareProcessor ("Two")
    {
        // Both start at 0.5, the value the tests expect back after an undo or a return to slot A.
        // The processor takes ownership of the parameters.
        for (auto name : { "a", "b" })
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    }

    juce::AudioProcessorParameter& param (int i) { return *getParameters()[i]; }
};

class HistoryBarTest : public ::testing::Test
{
protected:
    explicit HistoryBarTest (int slots = 4) : history (proc, slots), bar (history) { history.stopTimer(); }

    // Keep this order: the history is built on the processor and the bar on the history, and
    // destruction runs the other way round.
    TwoParameters proc;
    qv::BrennHistory history;
    qv::BrennHistoryBar bar;

    // One edit, committed by the history's third quiet tick.
    void edit (int i, float v)
    {
        // Written on the test's own thread, which makes it a user edit. The history takes a write
        // from another thread as automation and adds no undo step for it.
        proc.param (i).setValueNotifyingHost (v);
        for (int t = 0; t < 3; ++t)
            history.timerCallback();
    }

    // Toggle states in slot order, A first. There are four entries even with two slots, as hidden
    // buttons count too.
    std::vector<bool> slotStates() const
    {
        std::vector<bool> states;
        for (auto& b : bar.slotButtons)
            states.push_back (b.getToggleState());
        return states;
    }
};

// gtest builds fixtures without arguments, so the slot count comes in through a subclass.
class TwoSlotBarTest : public HistoryBarTest
{
protected:
    TwoSlotBarTest() : HistoryBarTest (2) {}
};

struct LayoutCase
{
    int width, slots;
    juce::Rectangle<int> undo, redo;
    int separatorX;
    std::vector<juce::Rectangle<int>> slotBounds;
    // Compared only when there are fewer than four slots; the four-slot rows leave it empty.
    juce::Rectangle<int> copy;
};

TEST (HistoryBarLayout, ScalesBelow214AndWidensTheSlotsAbove)
{
    // The slots share what is left up to a 3 px right margin. At 300 px that is 297 - 108 = 189,
    // less three 2 px gaps, so 183 / 4 gives 45 each. With two slots they stay 26 wide and the
    // copy button takes the rest: 297 - 166 = 131.
    const LayoutCase cases[] {
        { 190, 4, { 3, 3, 41, 20 }, { 46, 3, 41, 20 }, 91, { { 96, 3, 21, 20 }, { 119, 3, 21, 20 }, { 142, 3, 21, 20 }, { 165, 3, 21, 20 } }, {} },
        { 214, 4, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, 102, { { 108, 3, 24, 20 }, { 134, 3, 24, 20 }, { 160, 3, 24, 20 }, { 186, 3, 24, 20 } }, {} },
        { 300, 4, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, 102, { { 108, 3, 45, 20 }, { 155, 3, 45, 20 }, { 202, 3, 45, 20 }, { 249, 3, 45, 20 } }, {} },
        { 214, 2, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, 102, { { 108, 3, 26, 20 }, { 136, 3, 26, 20 } }, { 166, 3, 45, 20 } },
        { 300, 2, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, 102, { { 108, 3, 26, 20 }, { 136, 3, 26, 20 } }, { 166, 3, 131, 20 } },
        // Too narrow for the slots: they get no width, nothing gets a negative one.
        { 10, 4, { 3, 3, 2, 20 }, { 7, 3, 0, 20 }, 7, { { 7, 3, 0, 20 }, { 7, 3, 0, 20 }, { 7, 3, 0, 20 }, { 7, 3, 0, 20 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px, " + juce::String (c.slots) + " slots");
        TwoParameters proc;
        qv::BrennHistory history (proc, c.slots);
        qv::BrennHistoryBar bar (history);
        // setSize lays the buttons out at once, so their bounds can be read without a window.
        bar.setSize (c.width, 26);

        EXPECT_EQ (bar.undoButton.getBounds(), c.undo);
        EXPECT_EQ (bar.redoButton.getBounds(), c.redo);
        EXPECT_EQ (bar.separatorX, c.separatorX);
        for (size_t i = 0; i < c.slotBounds.size(); ++i)
            EXPECT_EQ (bar.slotButtons[i].getBounds(), c.slotBounds[i]) << "slot " << i;
        if (c.slots < 4)
        {
            EXPECT_EQ (bar.copyButton.getBounds(), c.copy);
        }
    }
}

TEST_F (HistoryBarTest, FreshHistoryShowsNothingToUndoAndSlotA)
{
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());
    EXPECT_EQ (slotStates(), (std::vector<bool> { true, false, false, false }));
    for (auto& b : bar.slotButtons)
        EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (bar.copyButton.isVisible());
}

TEST_F (HistoryBarTest, UndoShowsOnTheNextPollAndEveryClickRefreshesAtOnce)
{
    edit (0, 0.9f);
    EXPECT_FALSE (bar.undoButton.isEnabled()); // the bar polls; the history does not call it
    bar.timerCallback();
    EXPECT_TRUE (bar.undoButton.isEnabled());

    // Calling onClick directly runs the handler before the next line; triggerClick would post a
    // message that nothing here delivers.
    bar.undoButton.onClick();
    EXPECT_FLOAT_EQ (proc.param (0).getValue(), 0.5f);
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_TRUE (bar.redoButton.isEnabled());

    bar.redoButton.onClick();
    EXPECT_FLOAT_EQ (proc.param (0).getValue(), 0.9f);
    EXPECT_TRUE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());
}

TEST_F (HistoryBarTest, SlotButtonsShowTheHistorysActiveSlotOnly)
{
    // Clicking the slot that is already active must neither unlight it nor add an undo step.
    bar.slotButtons[0].onClick();
    EXPECT_EQ (slotStates(), (std::vector<bool> { true, false, false, false }));
    EXPECT_TRUE (history.undoList.empty());

    // A slot never used starts as a copy of what is heard: no parameter moves.
    bar.slotButtons[1].onClick();
    EXPECT_EQ (slotStates(), (std::vector<bool> { false, true, false, false }));
    EXPECT_EQ (history.activeSlot, 1);
    EXPECT_FLOAT_EQ (proc.param (0).getValue(), 0.5f);
    EXPECT_FALSE (bar.undoButton.isEnabled());

    // An edit on B, then back to A: A's values return, as one undo step.
    edit (0, 0.2f);
    // Leaving A stored 0.5 for it, so coming back writes 0.5 over B's 0.2.
    bar.slotButtons[0].onClick();
    EXPECT_FLOAT_EQ (proc.param (0).getValue(), 0.5f);
    EXPECT_EQ (slotStates(), (std::vector<bool> { true, false, false, false }));
    EXPECT_TRUE (bar.undoButton.isEnabled());

    // Slot changes made elsewhere show on the next poll.
    history.selectSlot (3);
    bar.timerCallback();
    EXPECT_EQ (slotStates(), (std::vector<bool> { false, false, false, true }));
}

TEST_F (TwoSlotBarTest, CopyButtonNamesTheDirectionAndCopiesTheLiveSettings)
{
    EXPECT_FALSE (bar.slotButtons[2].isVisible());
    EXPECT_FALSE (bar.slotButtons[3].isVisible());
    EXPECT_TRUE (bar.copyButton.isVisible());
    EXPECT_EQ (bar.copyButton.getButtonText(), "A>B");

    edit (1, 0.7f);
    bar.copyButton.onClick();
    // The whole snapshot is compared, here 0.5 and 0.7, not just the edited parameter.
    EXPECT_EQ (history.slots[1], history.capture());
    EXPECT_FLOAT_EQ (proc.param (1).getValue(), 0.7f);

    bar.slotButtons[1].onClick();
    EXPECT_EQ (bar.copyButton.getButtonText(), "B>A");
    EXPECT_EQ (slotStates(), (std::vector<bool> { false, true, false, false }));
}

TEST (HistoryBarTooltips, DependOnTheNumberOfSlots)
{
    const juce::String snapshot ("Snapshot: switch to compare. One you have not used yet starts as a copy of what you hear now.");
    const juce::String copy ("Copy the settings you hear now into the other slot");

    TwoParameters proc;
    // Both histories can watch one processor because nothing is edited in this test.
    qv::BrennHistory four (proc, 4), two (proc, 2);
    qv::BrennHistoryBar fourBar (four), twoBar (two);

    for (auto* bar : { &fourBar, &twoBar })
    {
        EXPECT_EQ (bar->undoButton.getTooltip(), "Undo the last change (Cmd/Ctrl+Z)");
        EXPECT_EQ (bar->redoButton.getTooltip(), "Redo (Cmd/Ctrl+Shift+Z)");
        EXPECT_EQ (bar->copyButton.getTooltip(), copy);
    }
    for (auto& b : fourBar.slotButtons)
        EXPECT_EQ (b.getTooltip(), snapshot);
    EXPECT_EQ (twoBar.slotButtons[0].getTooltip(), "Compare: settings A");
    EXPECT_EQ (twoBar.slotButtons[1].getTooltip(), "Compare: settings B");
}

TEST_F (HistoryBarTest, PaintsADarkStripWithLitActiveSlotAndSeparator)
{
    // Same size as the first layout case, so the sample points follow from it: x 1 is in the left
    // margin, 91 is the separator, and 99 is 3 px inside slot A, which starts at 96.
    bar.setSize (190, 26);
    Canvas canvas (190, 26);
    bar.paintEntireComponent (canvas.g, false);

    EXPECT_TRUE (coloursMatch (canvas.at (1, 13), qv::ui::C::dark.withAlpha ((juce::uint8) 0xD9), 1));
    EXPECT_TRUE (coloursMatch (canvas.at (91, 13), qv::ui::C::chromeLo, 0));
    EXPECT_TRUE (coloursMatch (canvas.at (99, 6), qv::ui::C::orange, 0));
    // A disabled UNDO keeps the plain panel; only its text dims.
    EXPECT_TRUE (coloursMatch (canvas.at (6, 6), qv::ui::C::panel, 0));

    Canvas pressed (41, 20);
    // The red passed in must not show: the look picks its own colour for a pressed button.
    bar.look.drawButtonBackground (pressed.g, bar.undoButton, juce::Colours::red, true, true);
    EXPECT_TRUE (coloursMatch (pressed.at (20, 3), qv::ui::C::panelHi.brighter (0.2f), 0));
}
} // namespace
