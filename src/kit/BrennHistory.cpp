/*
 * Keeps undo and redo as snapshots of all parameter values, together with a set of switchable
 * slots. A change on the message thread marks an edit as pending, and the timer commits it once no
 * gesture is open and the values have rested. Undo, redo and slot changes write through apply(),
 * whose flag keeps the listeners from recording those writes as new edits. Changes from other
 * threads reach the timer through an atomic flag and, on their own, refresh the current snapshot
 * without adding a step.
 */
#include "kit/BrennHistory.h"

namespace qv
{
BrennHistory::BrennHistory (juce::AudioProcessor& processor, int numSlots)
    : slots ((size_t) juce::jmax (1, numSlots))
{
    for (auto* parameter : processor.getParameters())
    {
        params.push_back (parameter);
        parameter->addListener (this);
    }

    current = capture();
    startTimer (timerIntervalMs);
}

BrennHistory::~BrennHistory()
{
    stopTimer();

    // The parameters must still exist here, so the history has to go before the processor that
    // owns them.
    for (auto* parameter : params)
        parameter->removeListener (this);
}

bool BrennHistory::onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

void BrennHistory::parameterValueChanged (int, float)
{
    // Off the message thread only the atomic flag is touched, never the plain fields.
    if (! onMessageThread())
    {
        changedElsewhere.store (true);
        return;
    }

    if (applying)
        return;

    pending = true;
    quietTicks = 0;
}

void BrennHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! onMessageThread() || applying)
        return;

    // Held at zero because a reset may clear the count mid-gesture, and the end that follows would
    // make it negative.
    openGestures = juce::jmax (0, openGestures + (gestureIsStarting ? 1 : -1));
    quietTicks = 0;
}

void BrennHistory::timerCallback()
{
    if (resetRequested.exchange (false))
        doReset();

    if (pending)
    {
        // A drag in progress holds the count where it is.
        if (openGestures > 0)
            return;

        // The count is read before it is raised: after the last change two ticks see 0 and 1, and
        // the third sees 2 and commits.
        const int ticks = quietTicks++;
        if (ticks >= 2)
            commit();
    }
    else if (changedElsewhere.exchange (false))
    {
        // Taking in outside changes now keeps them out of the next edit's undo step.
        current = capture();
    }
}

BrennHistory::Snapshot BrennHistory::capture() const
{
    Snapshot snapshot;
    snapshot.reserve (params.size());

    for (auto* parameter : params)
        snapshot.push_back (parameter->getValue());

    return snapshot;
}

void BrennHistory::pushLimited (std::deque<Snapshot>& list, const Snapshot& snapshot)
{
    list.push_back (snapshot);

    while ((int) list.size() > maxSteps)
        list.pop_front();
}

void BrennHistory::notifyChange()
{
    if (onChange)
        onChange();
}

void BrennHistory::commit()
{
    pending = false;

    auto now = capture();
    if (now == current)
        return;

    pushLimited (undoList, current);
    redoList.clear();
    current = std::move (now);
    notifyChange();
}

void BrennHistory::step (std::deque<Snapshot>& from, std::deque<Snapshot>& to)
{
    if (from.empty())
        return;

    // With undo holding A, B and current C, an undo moves C to redo, applies B and leaves A.
    pushLimited (to, current);
    const auto target = std::move (from.back());
    from.pop_back();
    apply (target);
    notifyChange();
}

void BrennHistory::apply (const Snapshot& snapshot)
{
    const bool wasApplying = applying;
    applying = true;

    const auto count = juce::jmin (params.size(), snapshot.size());
    for (size_t i = 0; i < count; ++i)
    {
        auto* parameter = params[i];
        const float value = snapshot[i];

        // Written as a negated equality so that a NaN on either side counts as different.
        if (! (parameter->getValue() == value))
        {
            parameter->beginChangeGesture();
            // setValue alone does not tell the listeners, so the message is sent separately,
            // inside a gesture as for a user's edit.
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
            parameter->endChangeGesture();
        }
    }

    // Read back rather than copied, since a parameter may not return exactly what was written.
    current = capture();
    applying = wasApplying;
}

void BrennHistory::undo()
{
    if (pending && openGestures == 0)
        commit();

    step (undoList, redoList);
}

void BrennHistory::redo()
{
    // Committing a real edit empties the redo list, so the step below then finds nothing to redo.
    if (pending && openGestures == 0)
        commit();

    step (redoList, undoList);
}

void BrennHistory::selectSlot (int index)
{
    const int target = juce::jlimit (0, (int) slots.size() - 1, index);
    if (target == activeSlot)
        return;

    if (pending && openGestures == 0)
        commit();

    slots[(size_t) activeSlot] = capture();
    activeSlot = target;

    const auto& stored = slots[(size_t) target];
    // A slot not yet filled is empty and leaves the present values in place. Otherwise the switch
    // is itself an undo step, though undoing it does not change the active slot.
    if (! stored.empty() && stored != current)
    {
        pushLimited (undoList, current);
        redoList.clear();
        apply (stored);
    }

    notifyChange();
}

void BrennHistory::copyToNextSlot()
{
    // The last slot wraps to the first: of 4 slots, 3 copies to (3 + 1) % 4 = 0.
    slots[(size_t) ((activeSlot + 1) % (int) slots.size())] = capture();
    notifyChange();
}

void BrennHistory::doReset()
{
    undoList.clear();
    redoList.clear();

    for (auto& slot : slots)
        slot.clear();

    pending = false;
    // A gesture whose end never came (a control destroyed mid-drag) would otherwise
    // hold every later commit back.
    openGestures = 0;
    current = capture();
    notifyChange();
}

void BrennHistory::requestReset()
{
    // The lists have no lock, so other threads leave the reset to the next timer tick.
    if (onMessageThread())
        doReset();
    else
        resetRequested.store (true);
}
} // namespace qv
