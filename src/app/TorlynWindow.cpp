/*
 * Shows the Options menu and routes the choice: loading goes through a file chooser to the
 * callback given at construction, the other items to the framework's handleMenuResult. Menu and
 * chooser both return at once and deliver their results later, from the message loop.
 */
#include "app/TorlynWindow.h"

namespace xelo
{
namespace
{
// The framework's menu items and their numbers, which its handleMenuResult takes.
enum MenuItem
{
    // Numbering starts at 1 because a menu dismissed without a choice reports 0.
    audioSettings = 1,
    saveState = 2,
    loadSavedState = 3,
    resetState = 4
};
} // namespace

TorlynWindow::TorlynWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings,
                            std::function<void (const juce::File&)> loadStateFile)
    : juce::StandaloneFilterWindow (title, background, settings, false),
      loadState (std::move (loadStateFile))
{
}

void TorlynWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadSavedState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));
    // forComponent watches the window: if it is deleted while the menu is open, menuChosen gets a
    // null pointer.
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
}

void TorlynWindow::menuChosen (int result, TorlynWindow* window)
{
    if (window == nullptr || result == 0)
        return;
    if (result == loadSavedState)
        window->chooseStateToLoad();
    else
        window->handleMenuResult (result);
}

void TorlynWindow::chooseStateToLoad()
{
    // Held as a member because the chooser must outlive this call; destroying it would end the
    // dialog.
    chooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), pluginHolder->getLastFile(), juce::String());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& chosen) {
                              // A cancelled dialog yields an empty File.
                              if (chosen.getResult() != juce::File() && loadState != nullptr)
                                  loadState (chosen.getResult());
                          });
}
} // namespace xelo
