#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

// The framework's window header leans on the modules it is compiled with.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace xelo
{
namespace
{
enum ReferenceMenuItem
{
    // Counted from 1, because a menu closed without a choice answers 0, which
    // referenceMenuChosen() then ignores.
    loadAnother = 1,
    removeTrack = 2
};

// In the app's settings, not in the state block: where the user keeps reference tracks belongs
// to this computer, not to the session.
const char* const referenceFolderKey = "lastReferenceFolder";
}

juce::PropertySet* XeloMasterEditor::standaloneSettings()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return holder->settings.get();
    return nullptr;
}

juce::File XeloMasterEditor::referenceFolder() const
{
    if (appSettings == nullptr)
        return {};
    const auto path = appSettings->getValue (referenceFolderKey);
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return {};
    return juce::File (path);
}

void XeloMasterEditor::chooseReference()
{
    if (! processor.referenceLoaded.load())
    {
        openReferenceChooser();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (loadAnother, "Load another track...");
    menu.addItem (removeTrack, "Remove the reference track");
    // Drawn as the combo boxes' menus are, whatever the host's own look.
    menu.setLookAndFeel (&lookAndFeel);
    // The menu can outlive the window: its answer then goes nowhere.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&referenceButton),
                        [editor = juce::Component::SafePointer<XeloMasterEditor> (this)] (int result) {
                            if (editor != nullptr)
                                editor->referenceMenuChosen (result);
                        });
}

void XeloMasterEditor::referenceMenuChosen (int result)
{
    if (result == loadAnother)
        openReferenceChooser();
    else if (result == removeTrack)
        processor.removeReference(); // the next tick shows the strip and the monitoring without it
}

void XeloMasterEditor::openReferenceChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Choose a finished track to compare with", referenceFolder(),
                                                   "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a;*.ogg", true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [editor = juce::Component::SafePointer<XeloMasterEditor> (this)] (const juce::FileChooser& done) {
                              if (editor != nullptr)
                                  editor->referenceFileChosen (done.getResult());
                          });
}

void XeloMasterEditor::referenceFileChosen (const juce::File& file)
{
    // Empty text means either loaded or cancelled, and neither needs a message box.
    const auto problem = loadChosenReference (file);
    if (problem.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Reference track", problem, "OK", this);
}

juce::String XeloMasterEditor::loadChosenReference (const juce::File& file)
{
    // A cancelled chooser gives no file.
    if (file == juce::File())
        return {};

    const auto problem = processor.loadReferenceFile (file);
    if (problem.isNotEmpty())
        return problem;

    statusLabel.setText ("Reference loaded: " + processor.referenceName + " (" + juce::String (processor.referenceLufs, 1)
                             + " LUFS). Press Reference to hear it; it is also the Match EQ's reference now.",
                         juce::dontSendNotification);
    if (appSettings != nullptr)
        appSettings->setValue (referenceFolderKey, file.getParentDirectory().getFullPathName());
    return {};
}
} // namespace xelo
