#include "app/TorlynApplication.h"

#include "app/StateFile.h"
#include "app/TorlynWindow.h"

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
    mainWindow = std::make_unique<TorlynWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.get(),
        [this] (const juce::File& file) { loadStateFile (file); });
    mainWindow->setVisible (true);

    // A state file named on the command line opens as if chosen in the Options menu.
    const auto arguments = getCommandLineParameterArray();
    if (! arguments.isEmpty())
        loadStateFile (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]));

    autosave = std::make_unique<StateAutosave> (*mainWindow->pluginHolder, *settings);
    muteFollower = std::make_unique<InputMuteFollower> (*mainWindow->pluginHolder);
}

void TorlynApplication::shutdown()
{
    muteFollower = nullptr;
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
    auto* processor = dynamic_cast<XeloMasterProcessor*> (mainWindow->pluginHolder->processor.get());
    if (processor == nullptr)
        return;

    const auto problem = xelo::loadStateFile (*processor, file);
    if (problem.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"), problem);
        return;
    }
    // Remembered only once it loaded: the next chooser opens where a real state is.
    settings->setValue ("lastStateFile", file.getFullPathName());
}
} // namespace xelo

START_JUCE_APPLICATION (xelo::TorlynApplication)
