#include "app/TorlynApplication.h"

namespace xelo
{
namespace
{
// Where the framework's standalone keeps its settings, so that a file it wrote still loads.
juce::File settingsLocation (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    return options.getDefaultFile();
}
} // namespace

const juce::String TorlynApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String TorlynApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool TorlynApplication::moreThanOneInstanceAllowed() { return true; }
void TorlynApplication::anotherInstanceStarted (const juce::String&) {}

void TorlynApplication::initialise (const juce::String&)
{
    // First of all: from here on a signal waits for the message loop instead of killing the app.
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    lookAndFeel = std::make_unique<theme::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    settings = std::make_unique<SettingsFile> (settingsLocation (getApplicationName()));
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.get(),
        false);
    mainWindow->setVisible (true);

    // A state file named on the command line opens as if chosen in the Options menu.
    const auto arguments = getCommandLineParameterArray();
    if (! arguments.isEmpty())
        loadStateFile (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]));

    autosave = std::make_unique<StateAutosave> (*mainWindow->pluginHolder, *settings);
}

void TorlynApplication::shutdown()
{
    autosave = nullptr;
    // The window and the holder note their last settings as they go.
    mainWindow = nullptr;
    if (settings != nullptr)
        settings->writeIfNeeded();
    settings = nullptr;
    quitSignals = nullptr;
    // No window is left to draw through it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

void TorlynApplication::systemRequestedQuit()
{
    // Open dialogs hold on to the holder's device manager: they go first, and the quit is tried
    // again once they have gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        quit();
}

void TorlynApplication::loadStateFile (const juce::File& file)
{
    auto& holder = *mainWindow->pluginHolder;
    settings->setValue ("lastStateFile", file.getFullPathName());

    juce::MemoryBlock data;
    if (file.loadFileAsData (data))
        holder.processor->setStateInformation (data.getData(), (int) data.getSize());
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error whilst loading"),
                                                TRANS ("Couldn't read from the specified file!"));
}
} // namespace xelo

START_JUCE_APPLICATION (xelo::TorlynApplication)
