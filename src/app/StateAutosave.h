#pragma once

#include "app/SettingsFile.h"

// The framework's window header leans on the modules it is compiled with.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace xelo
{
// Keeps the work safe while the app runs: soon after the processor's state block changes, it
// is written to the settings file through the holder's own save, at most once every
// minimumIntervalMs, so that a crash loses at most that much. It looks at the block itself,
// so every kind of change counts (parameters, module order, program, a loaded state), and it
// runs on the message thread only: the audio thread never waits for it.
class StateAutosave : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 250;
    static constexpr int minimumIntervalMs = 2000;

    // Both must outlive this object. What the settings file already holds counts as written.
    StateAutosave (juce::StandalonePluginHolder& holder, SettingsFile& settings);
    ~StateAutosave() override;

    // One look at the state at the given time (a millisecond counter): writes it when it differs
    // from the last one written and the last write is long enough ago. Returns true when it wrote.
    bool poll (juce::uint32 nowMs);

private:
    void timerCallback() override;

    juce::StandalonePluginHolder& holder;
    SettingsFile& settings;
    juce::MemoryBlock written;
    juce::uint32 lastWriteMs;

    JUCE_DECLARE_NON_COPYABLE (StateAutosave)
};
} // namespace xelo
