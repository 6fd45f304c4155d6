#include "BareProcessor.h"
#include "kit/BrennHistory.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Three plain 0..1 parameters: the history only ever sees normalised values.
class TinyProcessor : public BareProcessor
{
public:
    TinyProcessor() : BareProcessor ("Tiny")
    {
        for (auto name : { "a", "b", "c" })
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    }

    juce::AudioProcessorParameter& param (int i) { return *getParameters()[i]; }

};

// Counts what other listeners (a host, a control) hear while the history writes.
struct WriteCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float) override { ++values[index]; }
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }
    int values[3] {}, begins[3] {}, ends[3] {};
};

class HistoryTest : public ::testing::Test
{
protected:
    TinyProcessor proc;
    qv::BrennHistory history { proc };
    int callbacks = 0;

    void SetUp() override
    {
        history.stopTimer(); // ticks are driven by hand
        history.onChange = [this] { ++callbacks; };
    }

    float value (int i) { return proc.param (i).getValue(); }
    void set (int i, float v) { proc.param (i).setValueNotifyingHost (v); }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            history.timerCallback();
    }

    // One user edit, committed.
    void edit (int i, float v)
    {
        set (i, v);
        tick (3);
    }

    void setFromOtherThread (int i, float v)
    {
        std::thread ([&] { set (i, v); }).join();
    }
};

TEST_F (HistoryTest, DragInsideOneGestureIsOneStepCommittedOnTheThirdQuietTick)
{
    proc.param (0).beginChangeGesture();
    for (int i = 1; i <= 20; ++i)
    {
        set (0, 0.5f + 0.02f * (float) i);
        tick (3); // ticks during the drag never commit
    }
    EXPECT_TRUE (history.undoList.empty());
    proc.param (0).endChangeGesture();

    tick (2);
    EXPECT_TRUE (history.undoList.empty());
    tick();
    ASSERT_EQ (history.undoList.size(), 1u);
    EXPECT_EQ (callbacks, 1);

    history.undo();
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    history.redo();
    EXPECT_FLOAT_EQ (value (0), 0.9f);

    // The history's own writes are not edits: nothing new is committed, redo survives.
    history.undo();
    tick (5);
    EXPECT_EQ (history.undoList.size(), 0u);
    EXPECT_EQ (history.redoList.size(), 1u);
}

TEST_F (HistoryTest, BurstOverSeveralParametersIsOneStep)
{
    set (0, 0.1f);
    set (1, 0.2f);
    set (2, 0.3f);
    tick (3);
    ASSERT_EQ (history.undoList.size(), 1u);

    history.undo();
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_FLOAT_EQ (value (1), 0.5f);
    EXPECT_FLOAT_EQ (value (2), 0.5f);
}

TEST_F (HistoryTest, ChangeUndoneBeforeTheCommitAddsNoStep)
{
    set (0, 0.8f);
    tick();
    set (0, 0.5f);
    tick (5);
    EXPECT_TRUE (history.undoList.empty());
    EXPECT_FALSE (history.pending);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (HistoryTest, UndoAndRedoCommitAPendingChangeFirst)
{
    set (0, 0.7f);
    history.undo(); // commits 0.7, then steps back over it
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_EQ (history.redoList.size(), 1u);

    // A pending change before redo commits and so empties the redo list: nothing to redo.
    set (1, 0.1f);
    history.redo();
    EXPECT_FLOAT_EQ (value (1), 0.1f);
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_TRUE (history.redoList.empty());
}

TEST_F (HistoryTest, UndoDuringAnOpenDragDoesNotCommitIt)
{
    edit (0, 0.3f);

    proc.param (0).beginChangeGesture();
    set (0, 0.6f);
    history.undo();

    EXPECT_FLOAT_EQ (value (0), 0.5f);
    ASSERT_EQ (history.redoList.size(), 1u);
    EXPECT_FLOAT_EQ (history.redoList.back()[0], 0.3f); // the baseline from before the drag

    proc.param (0).endChangeGesture();
    tick (3);
    EXPECT_TRUE (history.undoList.empty());
}

TEST_F (HistoryTest, UndoWithNothingToUndoDoesNothing)
{
    history.undo();
    history.redo();
    EXPECT_EQ (callbacks, 0);
    EXPECT_FLOAT_EQ (value (0), 0.5f);
}

TEST_F (HistoryTest, AutomationMovesTheBaselineWithoutAStep)
{
    edit (0, 0.3f);
    history.undo();
    history.redo();
    ASSERT_EQ (history.undoList.size(), 1u);

    history.undo();
    setFromOtherThread (0, 0.7f);
    tick();
    EXPECT_EQ (history.undoList.size(), 0u);
    EXPECT_EQ (history.redoList.size(), 1u);
    EXPECT_FLOAT_EQ (history.current[0], 0.7f);

    edit (1, 0.9f);
    history.undo();
    EXPECT_FLOAT_EQ (value (0), 0.7f); // the automated value, not the one before it
    EXPECT_FLOAT_EQ (value (1), 0.5f);
}

TEST_F (HistoryTest, KeepsAtMostOneHundredSteps)
{
    for (int i = 1; i <= 101; ++i)
        edit (0, (float) i / 200.0f);
    EXPECT_EQ (history.undoList.size(), 100u);

    while (! history.undoList.empty())
        history.undo();
    EXPECT_FLOAT_EQ (value (0), 1.0f / 200.0f); // the first edit's start is gone
    EXPECT_EQ (history.redoList.size(), 100u);
}

TEST_F (HistoryTest, ApplyWritesOnlyWhatDiffersEachInItsOwnGesture)
{
    edit (1, 0.2f);

    WriteCounter counter;
    for (int i = 0; i < 3; ++i)
        proc.param (i).addListener (&counter);

    history.undo();

    EXPECT_EQ (counter.values[1], 1);
    EXPECT_EQ (counter.begins[1], 1);
    EXPECT_EQ (counter.ends[1], 1);
    for (int i : { 0, 2 })
        EXPECT_EQ (counter.values[i] + counter.begins[i] + counter.ends[i], 0) << "parameter " << i;

    for (int i = 0; i < 3; ++i)
        proc.param (i).removeListener (&counter);
}

TEST_F (HistoryTest, SlotSwitching)
{
    history.selectSlot (1); // first visit to B: a copy of what is heard now
    EXPECT_EQ (history.activeSlot, 1);
    EXPECT_TRUE (history.undoList.empty());
    EXPECT_FLOAT_EQ (value (0), 0.5f);

    history.selectSlot (0); // nothing edited on B: A's values equal the baseline
    EXPECT_TRUE (history.undoList.empty());

    history.selectSlot (1);
    set (0, 0.9f); // pending when leaving: committed first
    history.selectSlot (0);
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_FLOAT_EQ (history.slots[1][0], 0.9f);
    EXPECT_EQ (history.undoList.size(), 2u); // the edit, then the switch

    history.selectSlot (1);
    EXPECT_FLOAT_EQ (value (0), 0.9f);

    // Undo returns the values, not the slot.
    history.undo();
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_EQ (history.activeSlot, 1);
    history.selectSlot (0);
    EXPECT_FLOAT_EQ (history.slots[1][0], 0.5f);

    const int before = callbacks;
    history.selectSlot (0);
    EXPECT_EQ (callbacks, before);

    history.selectSlot (7);
    EXPECT_EQ (history.activeSlot, 3);
}

TEST_F (HistoryTest, CopyToNextSlotWrapsAndAppliesNothing)
{
    history.selectSlot (3);
    set (2, 0.25f);
    history.copyToNextSlot(); // D's next is A
    ASSERT_EQ (history.slots[0].size(), 3u);
    EXPECT_FLOAT_EQ (history.slots[0][2], 0.25f);
    EXPECT_FLOAT_EQ (value (2), 0.25f);
    EXPECT_EQ (history.activeSlot, 3);

    TinyProcessor other;
    qv::BrennHistory two (other, 2);
    other.param (0).setValueNotifyingHost (0.75f);
    two.copyToNextSlot();
    EXPECT_FLOAT_EQ (two.slots[1][0], 0.75f);
    EXPECT_TRUE (two.slots[0].empty());
    EXPECT_EQ (two.activeSlot, 0);
    EXPECT_TRUE (two.undoList.empty());
}

TEST_F (HistoryTest, ResetEmptiesListsAndSlotsButKeepsTheActiveSlot)
{
    edit (0, 0.2f);
    history.undo();
    history.selectSlot (2);
    set (1, 0.4f);

    history.requestReset(); // on the message thread: at once
    EXPECT_TRUE (history.undoList.empty());
    EXPECT_TRUE (history.redoList.empty());
    for (auto& slot : history.slots)
        EXPECT_TRUE (slot.empty());
    EXPECT_EQ (history.slots.size(), 4u);
    EXPECT_EQ (history.activeSlot, 2);
    EXPECT_FALSE (history.pending);
    EXPECT_FLOAT_EQ (history.current[1], 0.4f);
}

TEST_F (HistoryTest, ResetFromAnotherThreadRunsOnTheNextTickBeforeAnyCommit)
{
    set (0, 0.9f);
    tick (2);
    std::thread ([&] { history.requestReset(); }).join();
    EXPECT_TRUE (history.resetRequested.load());

    tick();
    EXPECT_FALSE (history.resetRequested.load());
    EXPECT_TRUE (history.undoList.empty());
    EXPECT_FLOAT_EQ (history.current[0], 0.9f);
}

TEST_F (HistoryTest, ResetReleasesAGestureThatNeverEnded)
{
    proc.param (0).beginChangeGesture(); // its control went away mid-drag
    set (0, 0.1f);
    tick (5);
    EXPECT_TRUE (history.undoList.empty());

    history.doReset();
    edit (0, 0.2f);
    EXPECT_EQ (history.undoList.size(), 1u);
}
// The processor's own history watches every parameter; a program change is one step.
TEST (ProcessorHistory, CoversEveryParameterAndAProgramChangeIsOneStep)
{
    xelo::XeloMasterProcessor processor;
    auto& history = processor.history;
    history.stopTimer();
    processor.link.stopTimer();

    EXPECT_EQ (history.params.size(), (size_t) processor.getParameters().size());
    EXPECT_EQ (history.current.size(), history.params.size());
    EXPECT_EQ (processor.link.name, "Torlyn Mastering");

    const auto before = history.capture();
    processor.setCurrentProgram (processor.getNumPrograms() - 1);
    for (int i = 0; i < 3; ++i)
        history.timerCallback();
    ASSERT_EQ (history.undoList.size(), 1u);

    history.undo();
    const auto after = history.capture();
    ASSERT_EQ (after.size(), before.size());
    // Values come back through each parameter's own range, which may move them by a rounding step.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i], before[i], 1.0e-5f) << processor.getParameters()[(int) i]->getName (64);
}
} // namespace
