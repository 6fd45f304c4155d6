/*
 * Builds the editor window, wires its controls to the processor and keeps the selection boxes and
 * the visible page in step. User actions travel through onClick and onChange callbacks into
 * processor calls or stored values. Updates made from code use dontSendNotification, so showing a
 * value does not fire the callback that would write it back. Combo box ids are an index plus 1,
 * because an id of 0 means nothing is selected. The controls and pages must exist before a module
 * is selected or the window is sized.
 */
#include "editor/PluginEditor.h"

#include "assistant/TechnoProfiles.h"
#include "editor/FrameCache.h"
#include "pages/BalancePanel.h"
#include "pages/ClipperPanel.h"
#include "pages/DynamicsPanel.h"
#include "pages/EqPanel.h"
#include "pages/ExciterPanel.h"
#include "pages/ImagerPanel.h"
#include "pages/LowEndPanel.h"
#include "pages/MatchPanel.h"
#include "pages/MaximizerPanel.h"
#include "pages/ResonancePanel.h"
#include "pages/TapePanel.h"
#include "pages/TransientsPanel.h"
#include "pages/VintagePanel.h"
#include "processor/ModuleOrder.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace xelo
{
namespace
{
// Begins with a space because it is appended to each monitor button's tip.
const char* const listeningOnly = " For listening only: an export always contains the master.";
}

XeloMasterEditor::XeloMasterEditor (XeloMasterProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), historyBar (p.history), referenceStrip (p)
{
    setLookAndFeel (&lookAndFeel);
    // Undo and redo need the keys.
    setWantsKeyboardFocus (true);
    // The background covers the whole window: nothing behind it needs painting.
    setOpaque (true);
    // The timer repaints a few meters and displays thirty times a second; the window around them
    // is copied from the last frame instead of drawn again.
    setCachedComponentImage (new FrameCache (*this));

    // Has to run before selectModule, which dereferences every entry of pages, and before the
    // sizing calls, which can call resized() at once.
    buildControls();

    // The order is loaded once, so the copy below comes from a single value even if the
    // processor's order changes meanwhile. shownOrder holds ten ints and the copy checks no
    // bounds, so the unpacked order must not be longer.
    const auto order = unpackModuleOrder (processor.moduleOrder.load());
    std::copy (order.begin(), order.end(), shownOrder);

    selectModule (module::lowEnd);

    setResizable (true, true);
    // The default of 1300 x 800 lies inside these limits (1240 to 1900 by 760 to 1200), so the
    // constrainer leaves it as it is.
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (defaultWidth, defaultHeight);

    startTimer (timerIntervalMs);
}

XeloMasterEditor::~XeloMasterEditor()
{
    // Stopped first, so that no tick can reach members that are being destroyed.
    stopTimer();
    // The lookAndFeel member is destroyed before the Component base class, so the base must let go
    // of its pointer here.
    setLookAndFeel (nullptr);
}

// Meant to run once per editor: fillStreamingBox adds its items without clearing, and each
// addition here assumes a fresh control. The callbacks capture this, which is sound because the
// controls holding them are members and go with the editor.
void XeloMasterEditor::buildControls()
{
    fillPresetBox (presetBox, getFactoryPresets());
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    // Item id 4 is program 3. The test drops an empty selection (id 0) and a program that is
    // already current, so neither loads a preset over the present settings.
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        if (id >= 1 && id - 1 != processor.getCurrentProgram())
            processor.setCurrentProgram (id - 1);
    };
    addChildComponent (presetBox);

    refreshTargetBox();
    // The new target's description replaces the status text only in assistant states 0 and 5; in
    // other states the line keeps what it shows. The choice itself is not written to the processor
    // here: Listen reads it from the box when pressed.
    targetBox.onChange = [this] {
        const int state = processor.assistantState;
        if (state == 0 || state == 5)
            statusLabel.setText (processor.getTargetDescription (targetBox.getSelectedId() - 1), juce::dontSendNotification);
        // balancePanel is assigned further down, which is early enough because refreshTargetBox
        // fills the box without a notification.
        balancePanel->clearLevels();
    };
    addChildComponent (targetBox);

    statusLabel.setText (processor.getTargetDescription (processor.assistantTarget), juce::dontSendNotification);

    captureButton.setTooltip ("Play a finished commercial techno track through the plugin, then press to learn its loudness "
                              "and tonal balance.");
    // One button both starts and stops: while the assistant is busy, a press cancels the current
    // run, even one begun with Listen.
    captureButton.onClick = [this] {
        if (assistantBusy())
            processor.cancelAssistant();
        else
            processor.startReferenceCapture();
        showAssistantMessage();
    };
    addChildComponent (captureButton);
    listenButton.getProperties().set ("accent", true);
    listenButton.onClick = [this] {
        if (assistantBusy())
        {
            processor.cancelAssistant();
        }
        else
        {
            // With 8 profiles the ids run from 1 to 9: id 1 gives target 0 and id 9 gives target
            // 8, the captured reference, one past the last profile. No selection falls back to
            // target 0, and the upper bound keeps the index within those rows.
            const int id = targetBox.getSelectedId();
            const auto profiles = (int) getTechnoProfiles().size();
            processor.startListening (id <= 0 ? 0 : std::min (id - 1, profiles));
        }
        // At once, so that a refusal repeated word for word shows again.
        showAssistantMessage();
    };
    addChildComponent (listenButton);
    // addChildComponent leaves a component hidden, so these four are shown here. The casts give
    // the braced list the single element type it needs.
    for (auto* c : { (juce::Component*) &presetBox, (juce::Component*) &targetBox, (juce::Component*) &captureButton,
                     (juce::Component*) &listenButton })
        c->setVisible (true);

    statusLabel.setFont (theme::font (12.0f, false));
    // Three lines of the font in its 36 px: a reference's long name still fits at the smallest size.
    statusLabel.setBorderSize ({ 0, 5, 0, 5 });
    statusLabel.setMinimumHorizontalScale (0.8f);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setColour (juce::Label::textColourId, theme::textDim);
    addAndMakeVisible (statusLabel);

    // The bar holds a reference to progressValue and polls it, so progress is shown by changing
    // that member alone.
    progressBar.setColour (juce::ProgressBar::foregroundColourId, theme::accent);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, theme::panelHi);
    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);

    // The index is the module's id, not its place in the chain: names, colours, power parameters,
    // buttons and pages all share it. The chain's order is held apart in shownOrder, so reordering
    // must not shuffle these arrays.
    for (int i = 0; i < module::count; ++i)
    {
        auto& button = chainButtons[(size_t) i];
        button.setButtonText (module::names[i]);
        // Alpha 0x47 is 71 of 255, about 28 %, so the lit button is only tinted with its module's
        // colour.
        button.setColour (juce::TextButton::buttonOnColourId, theme::moduleColours[(size_t) i].withAlpha ((juce::uint8) 0x47));
        // The id is captured by value; a reference to the loop variable would dangle by the time
        // of a click.
        button.onClick = [this, i] { selectModule (i); };
        addAndMakeVisible (button);

        auto& power = powerToggles[(size_t) i];
        power = std::make_unique<Toggle> (juce::String(), theme::moduleColours[(size_t) i]);
        power->bind (processor.parameters, powerParam (i));
        addAndMakeVisible (*power);
    }

    // Every module id needs a page here, since the loop below and selectModule dereference all
    // slots without a null check.
    pages[module::equalizer] = std::make_unique<EqPanel> (processor);
    pages[module::lowEnd] = std::make_unique<LowEndPanel> (processor);
    pages[module::dynamics] = std::make_unique<DynamicsPanel> (processor);
    pages[module::exciter] = std::make_unique<ExciterPanel> (processor);
    pages[module::imager] = std::make_unique<ImagerPanel> (processor);
    pages[module::clipper] = std::make_unique<ClipperPanel> (processor);
    auto maximizer = std::make_unique<MaximizerPanel> (processor);
    // The typed pointer is taken before the move, because pages holds only the ModulePanel base.
    // It does not own the page and is valid only while that slot keeps it.
    maximizerPage = maximizer.get();
    pages[module::maximizer] = std::move (maximizer);
    pages[module::matchEq] = std::make_unique<MatchPanel> (processor);
    pages[module::resonance] = std::make_unique<ResonancePanel> (processor);
    pages[module::transients] = std::make_unique<TransientsPanel> (processor);
    pages[module::tape] = std::make_unique<TapePanel> (processor);
    pages[module::vintageComp] = std::make_unique<VintagePanel> (processor);
    // Pages are added hidden; selectModule then shows exactly one of them.
    for (int i = 0; i < module::count; ++i)
        addChildComponent (*pages[(size_t) i]);
    // The balance page takes the extra slot after the last module id, which is why pages has
    // module::count + 1 entries. Loops over the modules do not reach it, so it is added and hidden
    // separately.
    auto balance = std::make_unique<BalancePanel> (processor);
    balancePanel = balance.get();
    pages[balancePage] = std::move (balance);
    addChildComponent (*pages[balancePage]);

    upButton.setButtonText ("UP");
    downButton.setButtonText ("DOWN");
    upButton.setTooltip ("Move the selected module one place earlier in the chain. The clipper and the limiter always stay last.");
    downButton.setTooltip ("Move the selected module one place later in the chain. The clipper and the limiter always stay last.");
    upButton.onClick = [this] { moveSelectedModule (-1); };
    downButton.onClick = [this] { moveSelectedModule (+1); };
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);

    // The position in both tables is also the value stored in monitorSource: 0 for Master, 1 for
    // Original, 2 for Reference. Reordering the names would therefore change what the buttons
    // select.
    static const char* const monitorNames[] { "Master", "Original", "Reference" };
    static const char* const monitorTips[] {
        "Hear the finished master.",
        "Hear your track as it came in, with nothing done to it (lined up in time, so switching does not jump).",
        "Hear the reference track you loaded. It keeps its place while you listen to something else.",
    };
    for (int k = 0; k < 3; ++k)
    {
        auto& button = monitorButtons[(size_t) k];
        button.setButtonText (monitorNames[k]);
        button.setTooltip (juce::String (monitorTips[k]) + listeningOnly);
        button.onClick = [this, k] { processor.monitorSource.store (k); };
        addAndMakeVisible (button);
    }

    // The button flips its own state before onClick runs, so the callback stores the new state.
    levelMatchButton.setClickingTogglesState (true);
    levelMatchButton.setTooltip ("Plays the master and the reference at the loudness of your original, so you compare the sound "
                                 "and not the volume (louder always seems better). For listening only: an export is never "
                                 "turned down.");
    levelMatchButton.onClick = [this] { processor.levelMatch.store (levelMatchButton.getToggleState()); };
    addAndMakeVisible (levelMatchButton);

    referenceButton.setTooltip ("Load a finished track to compare with. It also becomes the Captured Reference target and the "
                                "Match EQ's reference.");
    referenceButton.onClick = [this] { chooseReference(); };
    addAndMakeVisible (referenceButton);
    addAndMakeVisible (referenceStrip);

    balanceButton.setTooltip ("Shows where your master's tone sits against the chosen target, band by band.");
    balanceButton.onClick = [this] { showBalancePage(); };
    addAndMakeVisible (balanceButton);

    ditherToggle.bind (processor.parameters, id::ditherOn);
    ditherBitsBox.bind (processor.parameters, id::ditherBits);
    ditherShapeBox.bind (processor.parameters, id::ditherShape);
    ditherToggle.button.setTooltip ("Switch on for the final export only, and export at the bit depth chosen here. It replaces "
                                    "rounding distortion with a steady, very quiet hiss.");
    ditherShapeBox.box.setTooltip ("Noise shaped moves most of the dither hiss up to the top of the spectrum, where the ear is "
                                   "least sensitive.");
    addAndMakeVisible (ditherToggle);
    addAndMakeVisible (ditherBitsBox);
    addAndMakeVisible (ditherShapeBox);
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);
    // The panel has no link to the processor; its mouseDown calls this function to ask for a new
    // measurement.
    loudnessPanel.onReset = [this] { processor.outputMeter.requestReset(); };
    addAndMakeVisible (loudnessPanel);

    inputKnob.bind (processor.parameters, id::inputGain);
    outputKnob.bind (processor.parameters, id::outputGain);
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (historyBar);

    linkLabel.setFont (theme::font (10.0f, true));
    linkLabel.setColour (juce::Label::textColourId, theme::onLight (theme::accent));
    linkLabel.setJustificationType (juce::Justification::topLeft);
    linkLabel.setMinimumHorizontalScale (0.6f);
    linkLabel.setTooltip ("Torlyn Link: the Torlyn plugins open in this project, and the key they share.");
    addAndMakeVisible (linkLabel);

    fillStreamingBox();
    // Here 0 means off and n means the service at index n - 1. A stored 2 selects id 3, the item
    // of services[1], and choosing id 3 stores 2 again. Id 1 and an empty selection both store 0.
    streamingBox.setSelectedId (processor.streamingService.load() + 1, juce::dontSendNotification);
    streamingBox.setTooltip ("Hear your master the way a streaming service plays it: it turns loud tracks down to its loudness "
                             "target. For listening only - it switches itself off when you export.");
    streamingBox.onChange = [this] {
        const int id = streamingBox.getSelectedId();
        processor.streamingService.store (id < 2 ? 0 : id - 1);
    };
    addAndMakeVisible (streamingBox);

    streamingLabel.setFont (theme::font (11.0f, false));
    streamingLabel.setColour (juce::Label::textColourId, theme::textDim);
    streamingLabel.setJustificationType (juce::Justification::centredLeft);
    streamingLabel.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (streamingLabel);

    whyButton.setTooltip ("What the assistant changed, and why");
    whyButton.onClick = [this] { showReport(); };
    // Added hidden, so it has to be made visible separately once it is wanted.
    addChildComponent (whyButton);
}

void XeloMasterEditor::fillPresetBox (juce::ComboBox& box, const std::vector<Preset>& presets)
{
    // Silent, as a notified clear could run the box's onChange in the middle of a refill.
    box.clear (juce::dontSendNotification);
    if (presets.empty())
        return;
    // The first preset stands above the headings whatever its category, and the loops below start
    // at 1 so that it is not listed twice.
    box.addItem (presets[0].name, 1);

    // Where and what it plays first: the groups a user reaches for most.
    for (const char* category : { "Where it plays", "Genre", "Techno targets", "Fixes" })
    {
        // Only the heading is put in capitals; the match below is against the exact category text.
        // A preset whose category is not among these four gets no item, so a new category has to
        // be added to the list. Ids follow the preset's index and not its row, so regrouping does
        // not change what an item loads.
        box.addSectionHeading (juce::String (category).toUpperCase());
        for (size_t i = 1; i < presets.size(); ++i)
            if (presets[i].category == category)
                box.addItem (presets[i].name, (int) i + 1);
    }
}

void XeloMasterEditor::refreshTargetBox()
{
    targetBox.clear (juce::dontSendNotification);
    const auto count = (int) getTechnoProfiles().size();
    // Runs one past the profiles on purpose: the last row, index count and id count + 1, is the
    // captured reference.
    for (int i = 0; i <= count; ++i)
        targetBox.addItem (processor.getTargetName (i), i + 1);
    // The captured-reference target needs a reference.
    targetBox.setItemEnabled (count + 1, processor.hasReferenceCurve);
    // Comes after the items are added, because an id without an item selects nothing. This
    // replaces the user's pending choice with the processor's target.
    targetBox.setSelectedId (processor.assistantTarget + 1, juce::dontSendNotification);
    // These two record the reference state the rows were built from, so that a later change in the
    // processor can be detected.
    shownHasReference = processor.hasReferenceCurve;
    shownReferenceLufs = processor.referenceLufs;
}

// Changes one row in place, because a full refresh would reset the choice to
// processor.assistantTarget, which a mere selection in the box does not update.
void XeloMasterEditor::renameReferenceTarget()
{
    const auto row = (int) getTechnoProfiles().size();
    // Taken first: the box counts an item whose text no longer matches what it shows as none.
    const int chosen = targetBox.getSelectedId();
    targetBox.changeItemText (row + 1, processor.getTargetName (row));
    // Selecting the same item again shows its new text when it is the one chosen.
    targetBox.setSelectedId (chosen, juce::dontSendNotification);
    shownReferenceLufs = processor.referenceLufs;
}

void XeloMasterEditor::fillStreamingBox()
{
    streamingBox.addItem ("Streaming preview: off", 1);
    const auto& services = XeloMasterProcessor::streamingServices();
    // Service ids start at 2, after the "off" item: services[0] has id 2.
    for (size_t k = 0; k < services.size(); ++k)
        streamingBox.addItem (juce::String ("Hear on ") + services[k].name, (int) k + 2);
}

// Switches to a module's page and also leaves the balance page, so it is the way back from there.
void XeloMasterEditor::selectModule (int moduleId)
{
    // An id out of range goes to the nearest module, -3 to 0 for instance, which keeps the uses
    // below within the arrays.
    selectedModule = std::clamp (moduleId, 0, module::count - 1);
    balanceShown = false;
    for (int k = 0; k < module::count; ++k)
    {
        pages[(size_t) k]->setVisible (k == selectedModule);
        // A notified change would count as a click and call selectModule again from inside this
        // loop.
        chainButtons[(size_t) k].setToggleState (k == selectedModule, juce::dontSendNotification);
    }
    pages[balancePage]->setVisible (false);
    balanceButton.setToggleState (false, juce::dontSendNotification);

    // The output stage never moves.
    const bool movable = selectedModule != module::clipper && selectedModule != module::maximizer;
    upButton.setEnabled (movable);
    downButton.setEnabled (movable);
    repaint();
}
} // namespace xelo
