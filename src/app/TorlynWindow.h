#pragma once

// The framework's window header leans on the modules it is compiled with.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>

namespace xelo
{
// The framework's standalone window and its Options menu, except that "Load a saved state..."
// hands the chosen file to the app's own guarded load: the framework's reads whatever the
// file is, a FIFO or /dev/zero included, on the message thread.
class TorlynWindow : public juce::StandaloneFilterWindow
{
public:
    TorlynWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings,
                  std::function<void (const juce::File&)> loadState);

private:
    void buttonClicked (juce::Button*) override;
    static void menuChosen (int result, TorlynWindow* window);
    void chooseStateToLoad();

    std::function<void (const juce::File&)> loadState;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (TorlynWindow)
};
} // namespace xelo
