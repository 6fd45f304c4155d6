#pragma once

#include "app/InputMuteFollower.h"
#include "app/QuitSignals.h"
#include "app/SettingsFile.h"
#include "app/StateAutosave.h"
#include "editor/ThemeLookAndFeel.h"

#include <memory>

namespace xelo
{
// The standalone shell: the framework's own window and Options menu over a settings file in the
// framework's place and layout, plus the work kept however the app ends. The state is written
// soon after it changes, and SIGINT and SIGTERM end the app through the close button's path,
// which saves it.
class TorlynApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    // Does what the Options menu's "Load a saved state..." does with the chosen file.
    void loadStateFile (const juce::File& file);

    // The product's look for every window of the app: its menus, alerts, the file chooser and
    // the audio settings, as well as the editor.
    std::unique_ptr<theme::LookAndFeel> lookAndFeel;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<StateAutosave> autosave;
    std::unique_ptr<InputMuteFollower> muteFollower;
};
} // namespace xelo
