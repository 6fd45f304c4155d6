/*
 * Pins the editor's geometry in pixels: each test builds a real processor and editor, sets a
 * window size and compares the bounds of the controls with literal rectangles or with each other.
 * Assistant state and module order reach the editor through its timer callback, which the tests
 * call by hand, so no message loop has to run. Button handlers are called directly too. Each test
 * gets a new fixture, but within a test the steps build on one another: a size, a tick or a move
 * stays in force for the checks after it.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Rect = juce::Rectangle<int>;

class EditorLayoutTest : public ::testing::Test
{
protected:
    // Declared before the editor because members are initialised in this order, and the editor's
    // constructor takes a reference to a processor that has to exist by then.
    xelo::XeloMasterProcessor processor;
    std::unique_ptr<xelo::XeloMasterEditor> editor = std::make_unique<xelo::XeloMasterEditor> (processor);

    // What every test leaves must be torn down like the shell does it: editor first.
    void TearDown() override { editor.reset(); }

    // A finished run with a report: the timer's next slow tick shows "Why?".
    void finishRun()
    {
        // State 5 alone is not enough: the "Why?" button also needs a report with at least one
        // line in it.
        processor.assistantState = 5;
        processor.assistantReport = { "Low end: left alone." };
        // A full interval of ticks contains one slow tick wherever the count stands, so this
        // helper works at any point of a test.
        for (int i = 0; i < xelo::XeloMasterEditor::slowTickInterval; ++i)
            static_cast<juce::Timer&> (*editor).timerCallback();
    }
};

// Compares every listed control with its exact place at three sizes. Controls on the left keep
// their x, those on the right move with the width, and those near the foot move with the height:
// balanceButton is at x 974, 914 and 1574, which is the width less 326 each time.
TEST_F (EditorLayoutTest, EveryNamedComponentAtTheDefaultMinimumAndMaximumSizes)
{
    auto& e = *editor;
    struct Case
    {
        const char* name;
        // A function and not a rectangle, because the table is built once, before the first
        // setSize. Each call reads the bounds the component has at that moment.
        std::function<Rect()> bounds;
        Rect at1300x800, at1240x760, at1900x1200;
    };
    // Captures the component by reference, so it has to outlive the table; the fixture's editor
    // does.
    auto of = [] (juce::Component& c) { return [&c] { return c.getBounds(); }; };
    // The same for areas the editor keeps as plain rectangles with no component behind them, such
    // as chainArea and the captions.
    auto rect = [] (Rect& r) { return [&r] { return r; }; };
    // The columns follow the order of the fields in Case: 1300 x 800, 1240 x 760, 1900 x 1200. A
    // deliberate change to the layout has to be entered in all three.
    const Case cases[] {
        { "presetBox", of (e.presetBox), { 240, 22, 220, 28 }, { 240, 22, 220, 28 }, { 240, 22, 220, 28 } },
        { "targetBox", of (e.targetBox), { 480, 22, 250, 28 }, { 480, 22, 250, 28 }, { 480, 22, 250, 28 } },
        { "listenButton", of (e.listenButton), { 738, 22, 76, 28 }, { 738, 22, 76, 28 }, { 738, 22, 76, 28 } },
        { "captureButton", of (e.captureButton), { 820, 22, 100, 28 }, { 820, 22, 100, 28 }, { 820, 22, 100, 28 } },
        // Up to the right end while "Why?" is hidden; its room is given back below.
        { "statusLabel", of (e.statusLabel), { 934, 8, 356, 36 }, { 934, 8, 296, 36 }, { 934, 8, 956, 36 } },
        { "whyButton", of (e.whyButton), { 1238, 14, 52, 24 }, { 1178, 14, 52, 24 }, { 1838, 14, 52, 24 } },
        { "progressBar", of (e.progressBar), { 934, 44, 352, 8 }, { 934, 44, 292, 8 }, { 934, 44, 952, 8 } },
        { "upButton", of (e.upButton), { 124, 73, 34, 20 }, { 124, 73, 34, 20 }, { 124, 73, 34, 20 } },
        { "downButton", of (e.downButton), { 162, 73, 48, 20 }, { 162, 73, 48, 20 }, { 162, 73, 48, 20 } },
        { "chainArea", rect (e.chainArea), { 10, 98, 210, 692 }, { 10, 98, 210, 652 }, { 10, 98, 210, 1092 } },
        { "outputStageCaption", rect (e.outputStageCaption), { 22, 398, 198, 18 }, { 22, 398, 198, 18 }, { 22, 398, 198, 18 } },
        { "Clipper toggle", of (*e.powerToggles[5]), { 20, 418, 26, 26 }, { 20, 418, 26, 26 }, { 20, 418, 26, 26 } },
        { "Clipper button", of (e.chainButtons[5]), { 50, 418, 152, 26 }, { 50, 418, 152, 26 }, { 50, 418, 152, 26 } },
        { "Maximizer toggle", of (*e.powerToggles[6]), { 20, 448, 26, 26 }, { 20, 448, 26, 26 }, { 20, 448, 26, 26 } },
        { "Maximizer button", of (e.chainButtons[6]), { 50, 448, 152, 26 }, { 50, 448, 152, 26 }, { 50, 448, 152, 26 } },
        { "historyBar", of (e.historyBar), { 20, 636, 190, 26 }, { 20, 596, 190, 26 }, { 20, 1036, 190, 26 } },
        { "linkLabel", of (e.linkLabel), { 20, 666, 190, 32 }, { 20, 626, 190, 32 }, { 20, 1066, 190, 32 } },
        { "exportCaption", rect (e.exportCaption), { 22, 704, 186, 16 }, { 22, 664, 186, 16 }, { 22, 1104, 186, 16 } },
        { "ditherToggle", of (e.ditherToggle), { 22, 720, 186, 28 }, { 22, 680, 186, 28 }, { 22, 1120, 186, 28 } },
        { "ditherBitsBox", of (e.ditherBitsBox), { 22, 754, 74, 26 }, { 22, 714, 74, 26 }, { 22, 1154, 74, 26 } },
        { "ditherShapeBox", of (e.ditherShapeBox), { 100, 754, 108, 26 }, { 100, 714, 108, 26 }, { 100, 1154, 108, 26 } },
        { "monitorRow", rect (e.monitorRow), { 230, 68, 860, 28 }, { 230, 68, 800, 28 }, { 230, 68, 1460, 28 } },
        { "Master", of (e.monitorButtons[0]), { 300, 68, 84, 28 }, { 300, 68, 84, 28 }, { 300, 68, 84, 28 } },
        { "Original", of (e.monitorButtons[1]), { 387, 68, 84, 28 }, { 387, 68, 84, 28 }, { 387, 68, 84, 28 } },
        { "Reference", of (e.monitorButtons[2]), { 474, 68, 84, 28 }, { 474, 68, 84, 28 }, { 474, 68, 84, 28 } },
        { "levelMatchButton", of (e.levelMatchButton), { 568, 68, 118, 28 }, { 568, 68, 118, 28 }, { 568, 68, 118, 28 } },
        { "referenceButton", of (e.referenceButton), { 696, 68, 100, 28 }, { 696, 68, 100, 28 }, { 696, 68, 100, 28 } },
        { "referenceStrip", of (e.referenceStrip), { 802, 68, 162, 28 }, { 802, 68, 102, 28 }, { 802, 68, 762, 28 } },
        { "balanceButton", of (e.balanceButton), { 974, 68, 116, 28 }, { 914, 68, 116, 28 }, { 1574, 68, 116, 28 } },
        { "inMeter", of (e.inMeter), { 1114, 74, 75, 322 }, { 1054, 74, 75, 282 }, { 1714, 74, 75, 722 } },
        { "outMeter", of (e.outMeter), { 1201, 74, 75, 322 }, { 1141, 74, 75, 282 }, { 1801, 74, 75, 722 } },
        { "streamingBox", of (e.streamingBox), { 1108, 408, 174, 26 }, { 1048, 368, 174, 26 }, { 1708, 808, 174, 26 } },
        { "streamingLabel", of (e.streamingLabel), { 1108, 434, 174, 32 }, { 1048, 394, 174, 32 }, { 1708, 834, 174, 32 } },
        { "loudnessPanel", of (e.loudnessPanel), { 1108, 472, 174, 192 }, { 1048, 432, 174, 192 }, { 1708, 872, 174, 192 } },
        { "inputKnob", of (e.inputKnob), { 1108, 674, 87, 110 }, { 1048, 634, 87, 110 }, { 1708, 1074, 87, 110 } },
        { "outputKnob", of (e.outputKnob), { 1195, 674, 87, 110 }, { 1135, 634, 87, 110 }, { 1795, 1074, 87, 110 } },
    };

    struct Size
    {
        int w, h;
        // A pointer to member picks the column of the table that belongs to this window size, so
        // one loop serves all three.
        Rect Case::*expected;
        // The module pages all share one rectangle, the width less 440 by the height less 112:
        // 1300 x 800 gives 860 x 688.
        Rect page;
    };
    // At 1300 wide this is 298, so the label ends at 934 + 298 = 1232 and the button starts at
    // 1238. With the button hidden the label runs on to 1290.
    const auto statusWithWhy = [] (int w) { return Rect (934, 8, w - 1002, 36); };
    for (const auto size : { Size { 1300, 800, &Case::at1300x800, { 230, 102, 860, 688 } },
                             Size { 1240, 760, &Case::at1240x760, { 230, 102, 800, 648 } },
                             Size { 1900, 1200, &Case::at1900x1200, { 230, 102, 1460, 1088 } } })
    {
        e.setSize (size.w, size.h);
        const auto where = juce::String (size.w) + " x " + juce::String (size.h);
        for (const auto& c : cases)
            EXPECT_EQ (c.bounds(), c.*size.expected) << c.name << " at " << where;
        // Hidden pages are checked along with the visible one, so switching pages needs no new
        // layout.
        for (const auto& page : e.pages)
            EXPECT_EQ (page->getBounds(), size.page) << where;

        // Once "Why?" shows, the status line ends 6 px before it.
        finishRun();
        EXPECT_TRUE (e.whyButton.isVisible());
        EXPECT_EQ (e.statusLabel.getBounds(), statusWithWhy (size.w)) << where;
        // Leaving state 5 hides the button again and gives the label its full width back. Without
        // this the next size would start with the short label and fail against the table.
        processor.assistantState = 0;
        for (int i = 0; i < xelo::XeloMasterEditor::slowTickInterval; ++i)
            static_cast<juce::Timer&> (e).timerCallback();
        EXPECT_FALSE (e.whyButton.isVisible());

        // The movable rows in the processor's order, at every size.
        for (int slot = 0; slot < 10; ++slot)
        {
            // Toggles and buttons are indexed by module id, not by slot, so the id has to be
            // looked up before the row can be checked. Rows are 30 px apart from y = 100: slot 9
            // is at 370 and ends at 396, just above the caption at 398.
            const int id = xelo::module::defaultOrder[(size_t) slot];
            EXPECT_EQ (e.powerToggles[(size_t) id]->getBounds(), Rect (20, 100 + 30 * slot, 26, 26)) << slot << " at " << where;
            EXPECT_EQ (e.chainButtons[(size_t) id].getBounds(), Rect (50, 100 + 30 * slot, 152, 26)) << slot << " at " << where;
        }
    }
}

// Compares every pair of visible children once at each size. Touching edges pass, since intersects
// needs a shared area: the status label ends at y = 44, where the progress bar begins.
TEST_F (EditorLayoutTest, NothingOverlapsFromTheSmallestToTheLargestWindow)
{
    auto& e = *editor;
    // Brings up "Why?" first, because the top bar is at its fullest with that button showing.
    finishRun();
    for (const auto size : { juce::Point<int> (1240, 760), juce::Point<int> (1300, 800), juce::Point<int> (1900, 1200) })
    {
        e.setSize (size.x, size.y);
        // Collected again for each size. The resize corner and the tooltip window are left out, as
        // they lie over other controls by design.
        std::vector<juce::Component*> shown;
        for (auto* child : e.getChildren())
            if (child->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr
                && dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
                shown.push_back (child);

        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
            {
                const juce::Component& first = *shown[a];
                const juce::Component& second = *shown[b];
                EXPECT_FALSE (first.getBounds().intersects (second.getBounds()))
                    << typeid (first).name() << " " << first.getBounds().toString() << " and " << typeid (second).name()
                    << " " << second.getBounds().toString() << " at " << size.x << " x " << size.y;
            }
    }
    // The smallest window still keeps the chain rows clear of the history bar.
    e.setSize (1240, 760);
    // The Maximizer row is the lowest one: 448 + 26 = 474, and 2 more makes 476. The history bar
    // at 596 leaves 120 px between them at the minimum height.
    EXPECT_EQ (e.chainButtons[6].getBottom() + 2, 476);
    EXPECT_EQ (e.historyBar.getY(), 596);
}

// A width worked out as the window's less a fixed amount goes negative in a small window: the
// status label's is the width less 944, which is -344 at 600. Such sizes have to stop at zero.
TEST_F (EditorLayoutTest, WindowsBelowTheLimitsGiveZeroSizedControlsNeverNegativeOnes)
{
    auto& e = *editor;
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (40, 20), juce::Point<int> (250, 120), juce::Point<int> (600, 400) })
    {
        // setSize acts on the component directly and does not consult the constrainer, so sizes
        // under the minimum do reach the layout.
        e.setSize (size.x, size.y);
        for (auto* child : e.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0)
                << typeid (*child).name() << " " << child->getBounds().toString() << " at " << size.x << " x " << size.y;
        // Checked apart from the children: a component raises a negative size to zero in
        // setBounds, but a plain rectangle keeps it.
        for (const auto& r : { e.chainArea, e.outputStageCaption, e.exportCaption, e.monitorRow })
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << r.toString() << " at " << size.x << " x " << size.y;
    }
}

TEST_F (EditorLayoutTest, ResizableWithinTheWindowLimits)
{
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1300, 800));
    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    // Asserted, not expected, as the lines below dereference the pointer.
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 1240);
    EXPECT_EQ (limits->getMinimumHeight(), 760);
    EXPECT_EQ (limits->getMaximumWidth(), 1900);
    EXPECT_EQ (limits->getMaximumHeight(), 1200);

    // The corner is found by its type among the children, since it belongs to the base editor
    // class and has no name here.
    bool hasCorner = false;
    for (auto* child : editor->getChildren())
        hasCorner = hasCorner || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
    EXPECT_TRUE (hasCorner);
}

// Follows one module through the processor's packed order, the editor's shownOrder and the y of
// its row. The three have to agree after each move, with no tick in between.
TEST_F (EditorLayoutTest, MovingAModuleRelaysTheRowsAndRewritesTheOrderWord)
{
    auto& e = *editor;
    // Low End sits in slot 3 of the default order.
    e.selectModule (xelo::module::lowEnd);
    // UP swaps the module with the one before it: Low End goes from slot 3 to 2, at y = 160, and
    // Resonance drops to slot 3, at 190.
    e.upButton.onClick();
    auto order = xelo::unpackModuleOrder (processor.moduleOrder.load());
    EXPECT_EQ (order[2], xelo::module::lowEnd);
    EXPECT_EQ (order[3], xelo::module::resonance);
    EXPECT_EQ (e.shownOrder[2], xelo::module::lowEnd);
    EXPECT_EQ (e.chainButtons[xelo::module::lowEnd].getY(), 160);
    EXPECT_EQ (e.chainButtons[xelo::module::resonance].getY(), 190);

    // Two moves from slot 2 lead to slot 4, at 100 + 4 * 30 = 220. The selection stays with the
    // module, so the second press moves the same one.
    e.downButton.onClick();
    e.downButton.onClick();
    order = xelo::unpackModuleOrder (processor.moduleOrder.load());
    EXPECT_EQ (order[4], xelo::module::lowEnd);
    EXPECT_EQ (e.powerToggles[xelo::module::lowEnd]->getY(), 220);

    // The first slot cannot move earlier; the rows are laid out all the same.
    e.selectModule (order[0]);
    // A rectangle no layout would give. Its replacement below proves that the rows were laid out,
    // even though the order did not change.
    e.chainButtons[(size_t) order[0]].setBounds (0, 0, 1, 1);
    e.upButton.onClick();
    EXPECT_EQ (xelo::unpackModuleOrder (processor.moduleOrder.load()), order);
    EXPECT_EQ (e.chainButtons[(size_t) order[0]].getBounds(), Rect (50, 100, 152, 26));
    // The output stage stays below the caption whatever the order.
    EXPECT_EQ (e.chainButtons[xelo::module::clipper].getY(), 418);
}

// The processor's order can change without the strip's buttons, so the editor compares it with the
// order it shows on a tick and lays the rows out when the two differ.
TEST_F (EditorLayoutTest, AnOrderChangedElsewhereReachesTheStripOnTheNextTickAndOnlyThen)
{
    auto& e = *editor;
    auto& timer = static_cast<juce::Timer&> (e);

    // An unchanged order is never laid out again.
    e.chainButtons[xelo::module::tape].setBounds (0, 0, 1, 1);
    timer.timerCallback();
    // Still the odd rectangle, so the tick left the strip alone. Laying out on every tick would
    // have put the button back.
    EXPECT_EQ (e.chainButtons[xelo::module::tape].getBounds(), Rect (0, 0, 1, 1));

    xelo::ModuleOrder reversed;
    // Reversing moves every one of the ten slots, so a row left in its old place cannot pass.
    std::reverse_copy (xelo::module::defaultOrder.begin(), xelo::module::defaultOrder.end(), reversed.begin());
    processor.setModuleOrder (reversed);
    timer.timerCallback();
    for (int slot = 0; slot < 10; ++slot)
    {
        EXPECT_EQ (e.shownOrder[slot], reversed[(size_t) slot]);
        EXPECT_EQ (e.chainButtons[(size_t) reversed[(size_t) slot]].getY(), 100 + 30 * slot);
    }
}
} // namespace
