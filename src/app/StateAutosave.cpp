#include "app/StateAutosave.h"

namespace xelo
{
StateAutosave::StateAutosave (juce::StandalonePluginHolder& holderToWatch, SettingsFile& settingsFile)
    : holder (holderToWatch),
      settings (settingsFile),
      // Counted from the start as well, so that the interval holds from the first write on.
      lastWriteMs (juce::Time::getMillisecondCounter())
{
    written.fromBase64Encoding (settings.getValue ("filterState"));
    startTimer (pollIntervalMs);
}

StateAutosave::~StateAutosave()
{
    stopTimer();
}

void StateAutosave::timerCallback()
{
    poll (juce::Time::getMillisecondCounter());
}

bool StateAutosave::poll (juce::uint32 nowMs)
{
    // Unsigned difference: right across the counter's wrap too.
    if (nowMs - lastWriteMs < (juce::uint32) minimumIntervalMs)
        return false;

    // "Reset to default state" replaces the processor: never keep a pointer to it.
    auto* processor = holder.processor.get();
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    if (state == written)
        return false;

    // A failing disk is tried again no more often than a working one is written.
    lastWriteMs = nowMs;
    holder.savePluginState();
    if (! settings.writeIfNeeded())
        return false;

    written = std::move (state);
    return true;
}
} // namespace xelo
