/*
 * Keeps the editor in step with the processor by polling: the timer callback reads the processor's
 * state and writes it into the widgets. Focus is settled first, then the link, streaming and
 * report texts are rebuilt on slow ticks, then meters, buttons and status on every tick. Copies of
 * what was last shown let a tick skip work when nothing changed. Key presses, module moves and the
 * balance page go the other way, changing the processor or the view at once instead of waiting for
 * a tick.
 */
#include "editor/PluginEditor.h"

#include "assistant/TechnoProfiles.h"
#include "pages/BalancePanel.h"
#include "pages/MaximizerPanel.h"
#include "processor/ModuleOrder.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// Assistant states as the processor publishes them.
constexpr int idle = 0, capturing = 1, listening = 2, fineTuning = 3, learning = 4, done = 5;

void setCaption (juce::Button& button, const juce::String& text)
{
    // Compared first, so that an unchanged button is not repainted every tick.
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

// A finished run counts as free, the same as idle; the other four states are busy.
bool XeloMasterEditor::assistantBusy() const
{
    const int state = processor.assistantState;
    return state != idle && state != done;
}

void XeloMasterEditor::timerCallback()
{
    keepKeyboardFocus();
    // The count is tested before it is incremented, so slow work falls on multiples of the
    // interval and runs ahead of that tick's fast work.
    if (tickCount++ % slowTickInterval == 0)
        slowTick();
    fastTick();
}

void XeloMasterEditor::keepKeyboardFocus()
{
    // Off screen this leaves wasShowing alone, so the first grab waits for a tick on which the
    // editor is really visible.
    if (! isShowing())
        return;
    // The window system hands the keys to the window, and the window keeps them for itself: the
    // editor takes them once it is on screen and whenever the bare window holds them again.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A focused child, such as a text box being typed in, fails this test and keeps the keys.
    if (! wasShowing || (focused != nullptr && focused != this && focused == getTopLevelComponent()))
        grabKeyboardFocus();
    wasShowing = true;
}

void XeloMasterEditor::slowTick()
{
    const auto& link = processor.link;
    juce::String linkText ("TORLYN LINK");
    // A negative key means none is known, and the key and scale are left out.
    if (link.fileKey >= 0)
        linkText << "  " << qv::BrennLink::keyName (link.fileKey) << " " << qv::BrennLink::scaleName (link.fileScale);
    linkText << "  -  ";
    if (link.members.empty())
    {
        linkText << "no other Torlyn plugins in this session";
    }
    else
    {
        juce::StringArray names;
        // Several members with the same name are listed once.
        for (const auto& member : link.members)
            names.addIfNotAlreadyThere (member.name);
        linkText << names.joinIntoString (", ");
    }
    linkLabel.setText (linkText, juce::dontSendNotification);

    juce::String streamingText;
    const int service = processor.streamingService.load();
    if (service < 1)
    {
        const float integrated = processor.displayFeed.outputLoudness.integrated.load();
        // Measured against -14 LUFS: an integrated -9.5 reads as 4.5 dB too loud. At -14 or below
        // the invitation to pick a service is shown.
        streamingText = integrated > -14.0f ? "Spotify and YouTube would turn this down about "
                                                  + juce::String (integrated + 14.0f, 1) + " dB."
                                            : juce::String ("Pick a service to hear how it will play.");
    }
    else
    {
        const auto& services = XeloMasterProcessor::streamingServices();
        // Services count from 1 here, so 1 reads entry 0. A number past the end gives an empty
        // name instead of reading outside the list.
        const juce::String name = (size_t) service <= services.size() ? services[(size_t) service - 1].name : "";
        const float gain = processor.streamingGainDb.load();
        if (std::abs (gain) < 0.1f)
            streamingText = name + " plays it as it is.";
        else
            streamingText = name + (gain < 0.0f ? " turns it down " : " turns it up ") + juce::String (std::abs (gain), 1) + " dB.";
    }
    streamingLabel.setText (streamingText, juce::dontSendNotification);

    const bool why = processor.assistantState == done && ! processor.assistantReport.isEmpty();
    // The status line is fitted again only when the button appears or disappears, not on every
    // slow tick.
    if (why != whyButton.isVisible())
    {
        whyButton.setVisible (why);
        fitStatusLine();
    }
}

void XeloMasterEditor::fastTick()
{
    auto& feed = processor.displayFeed;
    float peaks[4];
    // Slots 0 and 1 feed the input meter, 2 and 3 the output meter. Each is taken once per tick
    // and kept, because the output pair is needed again for the limiter's history.
    for (int i = 0; i < 4; ++i)
        peaks[i] = feed.peakHolds[i].take();
    inMeter.setLevels (peaks[0], peaks[1]);
    outMeter.setLevels (peaks[2], peaks[3]);

    const auto& meter = feed.outputLoudness;
    loudnessPanel.momentary = meter.momentary.load();
    loudnessPanel.shortTerm = meter.shortTerm.load();
    loudnessPanel.integrated = meter.integrated.load();
    loudnessPanel.truePeak = meter.truePeak.load();
    loudnessPanel.repaint();

    // The limiter's history records on every tick, whichever page is shown.
    maximizerPage->record (std::max (peaks[2], peaks[3]));

    const int targetId = targetBox.getSelectedId();
    // Ids 0 (nothing selected) and 1 both give target 0; from there id 2 gives 1, id 3 gives 2.
    const int target = targetId < 2 ? 0 : targetId - 1;
    balancePanel->setTarget (target);

    // Only the page in view is refreshed.
    pages[balanceShown ? (size_t) balancePage : (size_t) selectedModule]->refresh();

    const auto order = unpackModuleOrder (processor.moduleOrder.load());
    if (! std::equal (order.begin(), order.end(), shownOrder))
    {
        layoutChain();
        repaint();
    }

    // Exactly the button whose index equals the source is lit. Setting it without notification
    // keeps this display update from acting like a click.
    const int source = processor.monitorSource.load();
    for (int k = 0; k < 3; ++k)
        monitorButtons[(size_t) k].setToggleState (source == k, juce::dontSendNotification);
    monitorButtons[2].setEnabled (processor.referenceLoaded.load());

    const bool matching = processor.levelMatch.load();
    const float matchGain = processor.levelMatchGainDb.load();
    levelMatchButton.setToggleState (matching, juce::dontSendNotification);
    // A gain of 2.04 reads "Matched +2.0 dB"; a negative one brings its own minus sign. Below 0.1
    // dB either way the plain caption stays.
    setCaption (levelMatchButton, matching && std::abs (matchGain) >= 0.1f
                                      ? "Matched " + juce::String (matchGain > 0.0f ? "+" : "") + juce::String (matchGain, 1) + " dB"
                                      : juce::String ("Level Match"));

    referenceStrip.repaint();

    const int state = processor.assistantState;
    progressValue = processor.assistantProgress;
    // The button that started a run becomes its Cancel and stays enabled, while the other is
    // disabled. During learning both are disabled.
    setCaption (listenButton, state == listening || state == fineTuning ? "Cancel" : "Listen");
    setCaption (captureButton, state == capturing ? "Cancel" : "Capture Ref");
    listenButton.setEnabled (state != capturing && state != learning);
    captureButton.setEnabled (state == idle || state == capturing || state == done);
    targetBox.setEnabled (state == idle || state == done);
    if (processor.hasReferenceCurve != shownHasReference)
        refreshTargetBox();
    else if (processor.referenceLufs != shownReferenceLufs)
        renameReferenceTarget();
    // Each new message and each change of state shows once, in every state; in between the label
    // keeps what others put there (a target's description, a loaded reference).
    if (state != lastAssistantState || processor.assistantMessage != shownAssistantMessage)
        showAssistantMessage();
    // Stored after the comparison above; stored earlier, a change of state would never be noticed.
    lastAssistantState = state;

    // Programs count from 0, but a combo box keeps id 0 for no selection, so ids are one higher.
    const int programId = processor.getCurrentProgram() + 1;
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId (programId, juce::dontSendNotification);
}

void XeloMasterEditor::showAssistantMessage()
{
    shownAssistantMessage = processor.assistantMessage;
    statusLabel.setText (shownAssistantMessage, juce::dontSendNotification);
}

bool XeloMasterEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    // KeyPress compares the modifiers exactly: Option or a held mouse button makes no match.
    if (key == juce::KeyPress ('z', command, 0))
        processor.history.undo();
    else if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
        processor.history.redo();
    else
        return false;

    // Refreshed at once after either command, so the history bar need not wait for a tick.
    historyBar.refresh();
    return true;
}

void XeloMasterEditor::moveSelectedModule (int direction)
{
    processor.moveModule (selectedModule, direction);
    layoutChain();
    repaint();
}

void XeloMasterEditor::showBalancePage()
{
    // A second press returns to the module page, since selectedModule is left untouched while the
    // balance page is up.
    if (balanceShown)
    {
        selectModule (selectedModule);
        return;
    }
    balanceShown = true;
    for (int k = 0; k < module::count; ++k)
    {
        pages[(size_t) k]->setVisible (false);
        chainButtons[(size_t) k].setToggleState (false, juce::dontSendNotification);
    }
    pages[balancePage]->setVisible (true);
    balanceButton.setToggleState (true, juce::dontSendNotification);
    repaint();
}

juce::String XeloMasterEditor::reportText() const
{
    // The join puts a dash between entries only, so the first needs its own: A and B become "- A"
    // and "- B" on two lines.
    return "- " + processor.assistantReport.joinIntoString ("\n- ") + "\n\nEvery move is a normal setting: change any of them by ear.";
}

void XeloMasterEditor::showReport()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "What the assistant did", reportText(), "OK", this);
}
} // namespace xelo
