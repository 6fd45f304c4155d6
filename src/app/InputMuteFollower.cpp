/*
 * Copies the standalone holder's mute setting into a flag on the processor by polling.
 */
#include "app/InputMuteFollower.h"

#include "processor/PluginProcessor.h"

namespace xelo
{
InputMuteFollower::InputMuteFollower (juce::StandalonePluginHolder& holderToWatch) : holder (holderToWatch)
{
    // The first tick comes a full interval later, so the flag is set now.
    poll();
    startTimer (pollIntervalMs);
}

InputMuteFollower::~InputMuteFollower() { stopTimer(); }

void InputMuteFollower::poll()
{
    // With no processor, or one of another type, the cast gives null and the poll does nothing.
    if (auto* processor = dynamic_cast<XeloMasterProcessor*> (holder.processor.get()))
        processor->inputMuted.store ((bool) holder.getMuteInputValue().getValue());
}

void InputMuteFollower::timerCallback() { poll(); }
} // namespace xelo
