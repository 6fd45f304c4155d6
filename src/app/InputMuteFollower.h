#pragma once

// The framework's window header leans on the modules it is compiled with.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace xelo
{
// Tells the processor whether the holder mutes the input device ("Mute audio input"), so that
// the assistant can say why it hears nothing. It looks every pollIntervalMs, which also covers a
// processor that the holder has built anew; the plug-in itself never learns of the shell.
class InputMuteFollower : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 250;

    // The holder must outlive this object.
    explicit InputMuteFollower (juce::StandalonePluginHolder& holder);
    ~InputMuteFollower() override;

    // Hands the holder's current choice to its current processor.
    void poll();

private:
    void timerCallback() override;

    juce::StandalonePluginHolder& holder;

    JUCE_DECLARE_NON_COPYABLE (InputMuteFollower)
};
} // namespace xelo
