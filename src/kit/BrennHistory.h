#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace qv
{
// Undo, redo and comparison slots over the normalised values of every parameter of a
// processor, in parameter order. Bursts of edits on the message thread become one step
// once the parameters have been quiet for a few ticks and no gesture is open; changes
// from any other thread (automation) only move the baseline.
class BrennHistory : public juce::AudioProcessorParameter::Listener,
                     public juce::Timer
{
public:
    using Snapshot = std::vector<float>;

    static constexpr int maxSteps = 100;
    static constexpr int defaultSlots = 4;
    static constexpr int timerIntervalMs = 100;

    // The processor's parameters must exist already and outlive the history.
    explicit BrennHistory (juce::AudioProcessor& processor, int numSlots = defaultSlots);
    ~BrennHistory() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void timerCallback() override;

    Snapshot capture() const;
    void commit();
    void step (std::deque<Snapshot>& from, std::deque<Snapshot>& to);
    void apply (const Snapshot& snapshot);

    void undo();
    void redo();
    void selectSlot (int index);
    void copyToNextSlot();
    void doReset();
    void requestReset();

    std::function<void()> onChange;
    std::vector<juce::AudioProcessorParameter*> params;
    std::deque<Snapshot> undoList;
    std::deque<Snapshot> redoList;
    Snapshot current;
    std::vector<Snapshot> slots;
    int activeSlot = 0;
    bool pending = false;
    bool applying = false;
    int openGestures = 0;
    int quietTicks = 0;
    std::atomic<bool> changedElsewhere { false };
    std::atomic<bool> resetRequested { false };

private:
    static bool onMessageThread();
    static void pushLimited (std::deque<Snapshot>& list, const Snapshot& snapshot);
    void notifyChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrennHistory)
};
} // namespace qv
