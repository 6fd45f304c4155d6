/*
 * Drives a real editor on a real processor and checks both directions: what a control writes into
 * the processor, and what the editor picks up from it. Control changes act at once, through
 * synchronous notifications or handlers called directly. Changes made on the processor show after
 * tick(), which runs the editor's timer callback by hand; slower texts follow on one tick in
 * thirty, counted from the first. Several tests depend on that count, so adding or removing a tick
 * can break a later check. Painting is tested last, by rendering the editor into an image and
 * reading pixels.
 */
#include "PaintSupport.h"
#include "assistant/TechnoProfiles.h"
#include "editor/PluginEditor.h"
#include "pages/BalancePanel.h"
#include "pages/MaximizerPanel.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace
{
// The editor is made in SetUp and not as an initialiser, so that a test can reset it, prepare the
// processor and open it again. It goes before the processor, whose reference it holds.
class EditorTest : public ::testing::Test
{
protected:
    void open() { editor = std::make_unique<xelo::XeloMasterEditor> (processor); }
    void SetUp() override { open(); }
    void TearDown() override { editor.reset(); }

    void tick (int times = 1)
    {
        // Called through the Timer base class, straight on this thread. No real time passes, so
        // the number of ticks is exact.
        for (int i = 0; i < times; ++i)
            static_cast<juce::Timer&> (*editor).timerCallback();
    }

    // The parameter's real value, not the 0 to 1 one: decibels for gains, 0 or 1 for switches, the
    // index for choices. The id has to exist, as an unknown one gives a null pointer here.
    float value (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // A change as a control makes it: inside a gesture.
    void edit (const juce::String& id, float realValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->beginChangeGesture();
        // The host's side works in 0 to 1, so the real value is converted through the parameter's
        // own range. The gesture around it lets the undo history see one complete edit.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
        parameter->endChangeGesture();
    }

    // A plain pointer to a page that the editor's list of pages owns; valid while the editor is
    // open.
    xelo::BalancePanel& balancePage() { return *editor->balancePanel; }

    // The chain buttons and "Tonal Balance" that are drawn lit.
    int litPageButtons() const
    {
        // Counts instead of naming a button, so two lit at once, or none, shows up as a number
        // other than 1.
        int n = editor->balanceButton.getToggleState() ? 1 : 0;
        for (const auto& button : editor->chainButtons)
            n += button.getToggleState() ? 1 : 0;
        return n;
    }

    int visiblePages() const
    {
        int n = 0;
        for (const auto& page : editor->pages)
            n += page->isVisible() ? 1 : 0;
        return n;
    }

    xelo::XeloMasterProcessor processor;
    std::unique_ptr<xelo::XeloMasterEditor> editor;
};

// --- construction

TEST_F (EditorTest, OpensOnTheLowEndPageWithTheTimerRunning)
{
    auto& e = *editor;
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ (e.getHeight(), 800);
    EXPECT_TRUE (e.isTimerRunning());
    // 33 ms makes about 30 ticks a second, so the 30 ticks between slow ones are roughly one
    // second.
    EXPECT_EQ (e.getTimerInterval(), 33);
    EXPECT_EQ (&e.getLookAndFeel(), &e.lookAndFeel);
    EXPECT_TRUE (e.getWantsKeyboardFocus());

    EXPECT_EQ (e.selectedModule, xelo::module::lowEnd);
    EXPECT_FALSE (e.balanceShown);
    EXPECT_EQ (visiblePages(), 1);
    EXPECT_TRUE (e.pages[xelo::module::lowEnd]->isVisible());
    EXPECT_TRUE (e.chainButtons[xelo::module::lowEnd].getToggleState());
    // Both plain pointers lead into the list of pages. Replacing either of those pages would leave
    // its pointer behind.
    EXPECT_EQ (e.maximizerPage, e.pages[xelo::module::maximizer].get());
    EXPECT_EQ (e.balancePanel, e.pages[xelo::XeloMasterEditor::balancePage].get());
    EXPECT_FALSE (e.whyButton.isVisible());

    EXPECT_EQ (e.upButton.getButtonText(), "UP");
    EXPECT_EQ (e.downButton.getButtonText(), "DOWN");
    EXPECT_TRUE ((bool) e.listenButton.getProperties()["accent"]);
    // The target's description stands here until the first tick brings the assistant's own
    // message.
    EXPECT_EQ (e.statusLabel.getText(), processor.getTargetDescription (0));
    EXPECT_EQ (e.monitorButtons[2].getButtonText(), "Reference");
    EXPECT_TRUE (e.levelMatchButton.getClickingTogglesState());
    for (int i = 0; i < xelo::module::count; ++i)
    {
        EXPECT_EQ (e.chainButtons[(size_t) i].getButtonText(), xelo::module::names[i]);
        EXPECT_EQ (e.chainButtons[(size_t) i].findColour (juce::TextButton::buttonOnColourId),
                   xelo::theme::moduleColours[(size_t) i].withAlpha ((juce::uint8) 0x47));
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (e.shownOrder[k], xelo::module::defaultOrder[(size_t) k]);
}

// Changes each control and reads its parameter back. The notification is synchronous, so the value
// has arrived by the next line.
TEST_F (EditorTest, ControlsAreBoundToTheirParameters)
{
    struct Case
    {
        juce::Button* button;
        juce::String id;
    };
    auto& e = *editor;
    std::vector<Case> cases { { &e.ditherToggle.button, xelo::id::ditherOn } };
    for (int i = 0; i < xelo::module::count; ++i)
        cases.push_back ({ &e.powerToggles[(size_t) i]->button, xelo::powerParam (i) });
    for (const auto& c : cases)
    {
        // Flips whatever the switch holds now, so the test does not depend on the default of any
        // parameter.
        const bool before = value (c.id) > 0.5f;
        c.button->setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (value (c.id) > 0.5f, ! before) << c.id;
    }

    e.inputKnob.slider.setValue (-6.0, juce::sendNotificationSync);
    e.outputKnob.slider.setValue (2.0, juce::sendNotificationSync);
    e.ditherBitsBox.box.setSelectedId (3, juce::sendNotificationSync);
    e.ditherShapeBox.box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_NEAR (value (xelo::id::inputGain), -6.0f, 0.01f);
    EXPECT_NEAR (value (xelo::id::outputGain), 2.0f, 0.01f);
    // Box ids start at 1, because 0 means nothing selected, while choices count from 0: id 3 is
    // choice 2.
    EXPECT_EQ (value (xelo::id::ditherBits), 2.0f);
    EXPECT_EQ (value (xelo::id::ditherShape), 1.0f);
}

// There is no tick here, so the constructor itself has to read the processor's state. Each box id
// is the stored number plus one.
TEST_F (EditorTest, OpensOnWhatTheProcessorHolds)
{
    editor.reset();
    processor.setCurrentProgram (5);
    processor.assistantTarget = 3;
    processor.streamingService.store (2);
    open();
    EXPECT_EQ (editor->presetBox.getSelectedId(), 6);
    EXPECT_EQ (editor->targetBox.getSelectedId(), 4);
    EXPECT_EQ (editor->streamingBox.getSelectedId(), 3);
    EXPECT_EQ (editor->statusLabel.getText(), processor.getTargetDescription (3));
}

// --- the boxes

struct MenuEntry
{
    juce::String text;
    int id;
    bool heading;
};

// Flattens a box's menu to its rows in the order shown, headings included and separators left out.
// The loop needs next() before the first getItem(), which is why it sits in the condition.
std::vector<MenuEntry> entries (juce::ComboBox& box)
{
    std::vector<MenuEntry> list;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            list.push_back ({ item.text, item.itemID, item.isSectionHeader });
    }
    return list;
}

TEST_F (EditorTest, PresetBoxGroupsWhereItPlaysAndGenreFirstWithIdsInListOrder)
{
    const auto& presets = xelo::getFactoryPresets();
    // "Default" is preset 0 and stands alone above the groups, so the loop below starts at 1.
    std::vector<MenuEntry> expected { { "Default", 1, false } };
    for (const char* category : { "Where it plays", "Genre", "Techno targets", "Fixes" })
    {
        expected.push_back ({ juce::String (category).toUpperCase(), 0, true });
        // An id is the preset's place in the whole list plus one, whichever group shows it.
        // Regrouping the menu therefore does not change which program an id selects.
        for (size_t i = 1; i < presets.size(); ++i)
            if (presets[i].category == category)
                expected.push_back ({ presets[i].name, (int) i + 1, false });
    }
    const auto shown = entries (editor->presetBox);
    // Has to hold before the loop, which indexes both lists with the same k.
    ASSERT_EQ (shown.size(), expected.size());
    // One default, four headings and 28 grouped presets. A preset whose category matches none of
    // the four would be missing from the expected rows.
    EXPECT_EQ (shown.size(), 1u + 4u + 28u);
    for (size_t k = 0; k < shown.size(); ++k)
    {
        EXPECT_EQ (shown[k].text, expected[k].text) << k;
        EXPECT_EQ (shown[k].heading, expected[k].heading) << k;
        if (! expected[k].heading)
        {
            EXPECT_EQ (shown[k].id, expected[k].id) << k;
        }
    }

    // A group no preset carries keeps its heading.
    juce::ComboBox box;
    // Two presets, one of them in a group, still give four headings. getNumItems does not count
    // headings, so it returns 2.
    xelo::XeloMasterEditor::fillPresetBox (box, { { "Default", {}, {} }, { "Loud", {}, "Genre" } });
    int headings = 0;
    for (const auto& entry : entries (box))
        headings += entry.heading ? 1 : 0;
    EXPECT_EQ (headings, 4);
    EXPECT_EQ (box.getNumItems(), 2);
}

TEST_F (EditorTest, ChoosingAPresetAppliesItUnlessItIsAlreadyCurrent)
{
    auto& box = editor->presetBox;
    box.setSelectedId (12, juce::sendNotificationSync);
    // Id 12 is program 11.
    EXPECT_EQ (processor.getCurrentProgram(), 11);

    // The current program again: the user's change since then stays.
    edit (xelo::id::maxThreshold, -7.0f);
    // Calls the handler with program 11 still current. Loading it again would put the preset's
    // threshold back in place of -7.
    box.onChange();
    EXPECT_NEAR (value (xelo::id::maxThreshold), -7.0f, 0.01f);

    // A program changed elsewhere shows on the next tick.
    processor.setCurrentProgram (2);
    tick();
    EXPECT_EQ (box.getSelectedId(), 3);
}

// The box has one row for each profile and a last one for the captured reference. That row is
// listed from the start but stays disabled until the processor has a curve.
TEST_F (EditorTest, CapturedReferenceTargetIsOfferedOnlyOnceThereIsOne)
{
    auto& box = editor->targetBox;
    const int rows = (int) xelo::getTechnoProfiles().size();
    ASSERT_EQ (box.getNumItems(), rows + 1);
    for (int i = 0; i <= rows; ++i)
    {
        EXPECT_EQ (box.getItemText (i), processor.getTargetName (i));
        // Ids run from 1 to rows + 1, so item i has id i + 1 and the one with i == rows is the
        // disabled one.
        EXPECT_EQ (box.isItemEnabled (i + 1), i < rows) << i;
    }

    processor.hasReferenceCurve = true;
    // Index rows is the one just past the profiles. The tick has to enable the row and also select
    // it, as the target was changed on the processor's side.
    processor.assistantTarget = rows;
    tick();
    EXPECT_TRUE (box.isItemEnabled (rows + 1));
    EXPECT_EQ (box.getItemText (rows), processor.getTargetName (rows));
    EXPECT_EQ (box.getSelectedId(), rows + 1);
    EXPECT_TRUE (editor->shownHasReference);
}

// In states 2 and 4 the assistant is at work and its message must not be overwritten. The levels
// on the balance page are dropped in all four states, because they belonged to the earlier target.
TEST_F (EditorTest, TargetChoiceShowsItsDescriptionUnlessTheAssistantIsBusy)
{
    struct Case
    {
        int state;
        bool describes;
    };
    for (const auto c : { Case { 0, true }, Case { 2, false }, Case { 4, false }, Case { 5, true } })
    {
        editor->statusLabel.setText ("before", juce::dontSendNotification);
        balancePage().display.hasLevels = true;
        processor.assistantState = c.state;
        // Id state + 2 is target state + 1, so each case picks a different target: state 0 selects
        // id 2, which is target 1. The silent selection keeps the handler from running twice.
        editor->targetBox.setSelectedId (c.state + 2, juce::dontSendNotification);
        editor->targetBox.onChange();
        EXPECT_EQ (editor->statusLabel.getText(), c.describes ? processor.getTargetDescription (c.state + 1) : "before") << c.state;
        EXPECT_FALSE (balancePage().display.hasLevels) << c.state;
    }
}

TEST_F (EditorTest, StreamingBoxOffersEveryServiceAndSetsThePreview)
{
    auto& box = editor->streamingBox;
    const auto& services = xelo::XeloMasterProcessor::streamingServices();
    ASSERT_EQ (box.getNumItems(), (int) services.size() + 1);
    EXPECT_EQ (box.getItemText (0), "Streaming preview: off");
    EXPECT_EQ (box.getItemText (1), juce::String ("Hear on ") + services[0].name);

    box.setSelectedId (4, juce::sendNotificationSync);
    // The processor keeps 0 for off and counts services from 1, so service 3 is services[2], at id
    // 4.
    EXPECT_EQ (processor.streamingService.load(), 3);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.streamingService.load(), 0);
}

// --- the timer

TEST_F (EditorTest, StreamingTextOnTheSlowTicks)
{
    const auto& services = xelo::XeloMasterProcessor::streamingServices();
    const juce::String first = services[0].name, second = services[1].name;
    struct Case
    {
        int service;
        float integrated, gain;
        juce::String text;
    };
    // With no service chosen the text advises only when there is a measured loudness and a gain to
    // report: -100 counts as no reading. With one chosen, 0.05 dB is too small to mention and 2.04
    // is shown as 2.0.
    const Case cases[] {
        { 0, -100.0f, 0.0f, "Pick a service to hear how it will play." },
        { 0, -14.0f, 0.0f, "Pick a service to hear how it will play." },
        { 0, -9.0f, -5.0f, "Spotify and YouTube would turn this down about 5.0 dB." },
        { 1, -9.0f, -3.2f, first + " turns it down 3.2 dB." },
        { 1, -20.0f, 0.05f, first + " plays it as it is." },
        { 2, -20.0f, 2.04f, second + " turns it up 2.0 dB." },
    };
    for (const auto& c : cases)
    {
        processor.streamingService.store (c.service);
        processor.outputMeter.integrated.store (c.integrated);
        processor.streamingGainDb.store (c.gain);
        // Ticks 0, 30, 60...: the fixture has ticked a multiple of 30 times before each case.
        tick (30);
        EXPECT_EQ (editor->streamingLabel.getText(), c.text);
    }

    // Between slow ticks the text stands.
    tick();
    // The single tick before this was number 180, a slow one. These new values arrive just after
    // it, so ticks 181 to 209 must leave the text alone and number 210 changes it.
    processor.streamingService.store (0);
    processor.outputMeter.integrated.store (-100.0f);
    tick (29);
    EXPECT_EQ (editor->streamingLabel.getText(), cases[5].text);
    tick();
    EXPECT_EQ (editor->streamingLabel.getText(), cases[0].text);
}

// Names are compared exactly: the one held by the first and third members appears once, even
// though their flags differ, while the spelling in small letters counts as another. The order is
// that of first appearance.
TEST_F (EditorTest, LinkLineNamesTheSharedKeyAndEachOtherPluginOnce)
{
    tick();
    EXPECT_EQ (editor->linkLabel.getText(), "TORLYN LINK  -  no other Torlyn plugins in this session");

    processor.link.members = { { "Torlyn Bass", false }, { "Torlyn Drums", true }, { "Torlyn Bass", true }, { "torlyn bass", false } };
    processor.link.fileKey = 9;
    processor.link.fileScale = 1;
    // The tick above was the slow one at 0, so the next comes at 30, the last of these.
    tick (30);
    EXPECT_EQ (editor->linkLabel.getText(), "TORLYN LINK  " + qv::BrennLink::keyName (9) + " " + qv::BrennLink::scaleName (1)
                                                + "  -  Torlyn Bass, Torlyn Drums, torlyn bass");
}

// A gain of -0.05 dB is too small for the caption, which keeps its plain name. With matching off,
// even 4 dB is not shown. The sign is written for gains up as well as down.
TEST_F (EditorTest, LevelMatchCaptionFollowsTheGain)
{
    struct Case
    {
        bool on;
        float gain;
        const char* caption;
    };
    for (const auto c : { Case { true, -0.05f, "Level Match" }, Case { true, 1.5f, "Matched +1.5 dB" },
                          Case { true, -3.0f, "Matched -3.0 dB" }, Case { false, 4.0f, "Level Match" } })
    {
        processor.levelMatch.store (c.on);
        processor.levelMatchGainDb.store (c.gain);
        tick();
        EXPECT_EQ (editor->levelMatchButton.getButtonText(), c.caption) << c.gain;
        EXPECT_EQ (editor->levelMatchButton.getToggleState(), c.on);
    }
}

TEST_F (EditorTest, MonitoringButtonsShowTheSourceAndReferenceNeedsAFile)
{
    for (int source = 0; source < 3; ++source)
    {
        processor.monitorSource.store (source);
        // Loaded just in the last round, so the Reference button has to be disabled in the first
        // two and enabled again in the third.
        processor.referenceLoaded.store (source == 2);
        tick();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (editor->monitorButtons[(size_t) k].getToggleState(), k == source);
        EXPECT_EQ (editor->monitorButtons[2].isEnabled(), source == 2);
    }
}

// The button that started a run turns into its Cancel: Capture in state 1, Listen in states 2 and
// 3. State 4 cannot be interrupted, so nothing can be pressed. States 0 and 5 are both at rest and
// allow everything.
TEST_F (EditorTest, AssistantStatesSetCaptionsAndWhatCanBePressed)
{
    struct Case
    {
        int state;
        const char *listen, *capture;
        bool listenEnabled, captureEnabled, targetEnabled;
    };
    const Case cases[] {
        { 0, "Listen", "Capture Ref", true, true, true },  { 1, "Listen", "Cancel", false, true, false },
        { 2, "Cancel", "Capture Ref", true, false, false }, { 3, "Cancel", "Capture Ref", true, false, false },
        { 4, "Listen", "Capture Ref", false, false, false }, { 5, "Listen", "Capture Ref", true, true, true },
    };
    for (const auto& c : cases)
    {
        processor.assistantState = c.state;
        // A different progress for each state, so a value left from the case before cannot pass.
        processor.assistantProgress = 0.1f * (float) c.state;
        tick();
        const auto& e = *editor;
        EXPECT_EQ (e.listenButton.getButtonText(), c.listen) << c.state;
        EXPECT_EQ (e.captureButton.getButtonText(), c.capture) << c.state;
        EXPECT_EQ (e.listenButton.isEnabled(), c.listenEnabled) << c.state;
        EXPECT_EQ (e.captureButton.isEnabled(), c.captureEnabled) << c.state;
        EXPECT_EQ (e.targetBox.isEnabled(), c.targetEnabled) << c.state;
        EXPECT_FLOAT_EQ ((float) e.progressValue, 0.1f * (float) c.state);
    }
}

// Two writers share the status line: the assistant's messages and the descriptions of chosen
// targets. The latest one has to win, and an old message must not come back on a later tick.
TEST_F (EditorTest, StatusLineShowsEveryNewAssistantMessageInEveryState)
{
    auto& e = *editor;
    auto& status = e.statusLabel;
    const int rows = (int) xelo::getTechnoProfiles().size();
    // Selects silently and then calls the handler, so that one choice writes the status once.
    auto chooseTarget = [&] (int id) {
        e.targetBox.setSelectedId (id, juce::dontSendNotification);
        e.targetBox.onChange();
    };

    // The first message, over the target's description.
    tick();
    EXPECT_EQ (status.getText(), "Play the loudest section of your track, then press Listen.");

    // Start, then waiting while no audio comes in: the processor's own ticks.
    chooseTarget (2);
    e.listenButton.onClick();
    // Shown by the press itself, before any tick.
    EXPECT_EQ (status.getText(), "Listening to your track... keep playback running.");
    processor.timerCallback();
    tick();
    EXPECT_EQ (status.getText(), "Waiting for audio... start playback.");

    // The input muted by the shell: the waiting message says where to unmute it.
    processor.inputMuted.store (true);
    // The processor's own timer notices that no audio has come in and writes the message; the
    // editor's tick then shows it. Both are needed, in this order.
    processor.timerCallback();
    tick();
    EXPECT_TRUE (status.getText().startsWith ("Waiting for audio... the input is muted")) << status.getText();
    processor.inputMuted.store (false);

    // Cancel, from the button and from elsewhere (the Match page's buttons call the processor).
    e.listenButton.onClick();
    // Pressing the same button during a run cancels it.
    EXPECT_EQ (processor.assistantState, 0);
    EXPECT_EQ (status.getText(), "Assistant cancelled.");
    // Started on the processor without any of the editor's buttons, so the text can reach the line
    // only through the tick.
    processor.startTrackLearning();
    tick();
    EXPECT_EQ (status.getText(), "Learning your track... keep its loudest part playing.");
    processor.cancelAssistant();
    tick();
    EXPECT_EQ (status.getText(), "Assistant cancelled.");

    // The refusal, and again after a target's description replaced it, word for word.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        chooseTarget (rows + 1);
        e.listenButton.onClick();
        tick();
        EXPECT_TRUE (status.getText().startsWith ("No reference captured yet: ")) << attempt;
        EXPECT_EQ (processor.assistantState, 0);
    }

    // Done: the last message shows once, and a target's description chosen afterwards stays.
    processor.assistantState = 5;
    processor.assistantMessage = "Done: -9.0 LUFS.";
    tick();
    EXPECT_EQ (status.getText(), "Done: -9.0 LUFS.");
    chooseTarget (4);
    // Five ticks with nothing new from the assistant: the finished message is still stored in the
    // processor but must not replace the description again.
    tick (5);
    EXPECT_EQ (status.getText(), processor.getTargetDescription (3));
    // Listening starts the processor's timer, which is stopped here so that it does not run on
    // after the test.
    processor.stopTimer();
}

TEST_F (EditorTest, ARunFinishedBeforeTheWindowOpenedShowsItsMessage)
{
    // The run ends while no editor is open, so the new one has to treat a stored message as one it
    // has not shown yet.
    editor.reset();
    processor.assistantState = 5;
    processor.assistantMessage = "Finished.";
    processor.assistantReport = { "Low end: tightened.", "Loudness: -8.0 LUFS." };
    open();
    // The first tick of a new editor is also a slow one, so the message and the button both appear
    // after a single call.
    tick();
    EXPECT_EQ (editor->statusLabel.getText(), "Finished.");
    EXPECT_TRUE (editor->whyButton.isVisible());
    // Each report line gets a dash, then come an empty line and a fixed closing sentence.
    EXPECT_EQ (editor->reportText(),
               "- Low end: tightened.\n- Loudness: -8.0 LUFS.\n\nEvery move is a normal setting: change any of them by ear.");
}

TEST_F (EditorTest, WhyAppearsWithinASecondOfAReport)
{
    // Uses up the slow tick at 0. Each group of 30 after it ends on the next slow one, so every
    // change below is seen exactly once.
    tick();
    processor.assistantState = 5;
    tick (30);
    EXPECT_FALSE (editor->whyButton.isVisible()); // done, but no report
    processor.assistantReport = { "Tone: brighter." };
    tick (30);
    EXPECT_TRUE (editor->whyButton.isVisible());
    // The report is still there, but a new run has begun, so the button goes.
    processor.assistantState = 2;
    tick (30);
    EXPECT_FALSE (editor->whyButton.isVisible());
}

TEST_F (EditorTest, MetersAndLoudnessTakeWhatTheAudioThreadRaised)
{
    // Halving an amplitude takes off 6.02 dB: 0.5, 0.25 and 0.125 give -6.02, -12.04 and -18.06,
    // and 1.0 gives 0. Holds 0 and 1 feed the input meter, 2 and 3 the output meter.
    const float peaks[] { 0.5f, 0.25f, 1.0f, 0.125f };
    for (int i = 0; i < 4; ++i)
        processor.peakHolds[i].raise (peaks[i]);
    processor.outputMeter.momentary.store (-7.0f);
    processor.outputMeter.shortTerm.store (-8.0f);
    processor.outputMeter.integrated.store (-9.0f);
    processor.outputMeter.truePeak.store (0.9f);
    tick();

    auto& e = *editor;
    EXPECT_NEAR (e.inMeter.level[0], -6.02f, 0.01f);
    EXPECT_NEAR (e.inMeter.level[1], -12.04f, 0.01f);
    EXPECT_NEAR (e.outMeter.level[0], 0.0f, 0.01f);
    EXPECT_NEAR (e.outMeter.level[1], -18.06f, 0.01f);
    for (auto& hold : processor.peakHolds)
        EXPECT_EQ (hold.peek(), 0.0f); // taken, so the next tick sees only what comes after
    EXPECT_EQ (e.loudnessPanel.momentary, -7.0f);
    EXPECT_EQ (e.loudnessPanel.shortTerm, -8.0f);
    EXPECT_EQ (e.loudnessPanel.integrated, -9.0f);
    // The true peak arrives here as it was stored, a linear 0.9, unlike the meter levels, which
    // are already in decibels.
    EXPECT_EQ (e.loudnessPanel.truePeak, 0.9f);
}

// The limiter's history has no gaps while another page is open, because the editor feeds it on
// every tick through maximizerPage.
TEST_F (EditorTest, LimiterHistoryRecordsEveryTickWhicheverPageIsShown)
{
    auto& page = *editor->maximizerPage;
    ASSERT_FALSE (page.isVisible());
    edit (xelo::id::maxCeiling, -0.5f);

    processor.maximizer.gainReductionDb.raise (3.0f);
    // Hold 2 is the left output, which becomes the level drawn in the history: 0.5 is -6.02 dB.
    processor.peakHolds[2].raise (0.5f);
    tick();
    EXPECT_FLOAT_EQ (page.heldReduction, 3.0f);
    EXPECT_EQ (page.grHistory.writeIndex, 1);
    EXPECT_FLOAT_EQ (page.grHistory.reductions[0], 3.0f);
    EXPECT_NEAR (page.grHistory.levels[0], -6.02f, 0.01f);
    EXPECT_NEAR (page.grHistory.ceilingDb, -0.5f, 1.0e-4f);
    // The tick takes the reduction and clears it, so the next one sees only what is raised later.
    EXPECT_EQ (processor.maximizer.gainReductionDb.peek(), 0.0f);

    tick();
    // With nothing new the held figure sinks slowly, from 3.0 to 2.7, instead of jumping to zero.
    // A larger reduction replaces it at once, as the 5.0 below does.
    EXPECT_FLOAT_EQ (page.heldReduction, 2.7f);
    EXPECT_EQ (page.grHistory.levels[1], -100.0f); // no peak this tick
    processor.maximizer.gainReductionDb.raise (5.0f);
    tick();
    EXPECT_FLOAT_EQ (page.heldReduction, 5.0f);
    // One entry for each of the three ticks, including the silent one.
    EXPECT_EQ (page.grHistory.writeIndex, 3);
}

TEST_F (EditorTest, OnlyTheVisiblePageIsRefreshed)
{
    // A page that counts its refreshes in place of the Exciter's.
    struct CountingPage : xelo::ModulePanel
    {
        explicit CountingPage (xelo::XeloMasterProcessor& p) : ModulePanel (p, {}, {}, {}) {}
        void refresh() override { ++refreshes; }
        void layout (juce::Rectangle<int>, juce::Rectangle<int>) override {}
        int refreshes = 0;
    };
    auto& slot = editor->pages[xelo::module::exciter];
    // Taken out of the editor before the assignment below destroys the old page. The Exciter's
    // slot suits this because, unlike the Maximizer's and the balance page's, it has no separate
    // pointer checked above.
    editor->removeChildComponent (slot.get());
    slot = std::make_unique<CountingPage> (processor);
    auto& counting = static_cast<CountingPage&> (*slot);

    tick();
    EXPECT_EQ (counting.refreshes, 0);
    editor->selectModule (xelo::module::exciter);
    tick (2);
    // Exactly two for two ticks, so selecting the page does not refresh it by itself.
    EXPECT_EQ (counting.refreshes, 2);
    editor->balanceButton.onClick();
    tick();
    EXPECT_EQ (counting.refreshes, 2);
}

TEST_F (EditorTest, BalancePageFollowsTheTargetBox)
{
    editor->targetBox.setSelectedId (3, juce::dontSendNotification);
    tick();
    EXPECT_EQ (balancePage().display.targetIndex, 2);
    EXPECT_EQ (balancePage().display.targetName, xelo::getTechnoProfiles()[2].name);

    // Id 0 means nothing is selected, which would be index -1. The page gets target 0 instead.
    editor->targetBox.setSelectedId (0, juce::dontSendNotification);
    tick();
    EXPECT_EQ (balancePage().display.targetIndex, 0);
}

// --- keys

TEST_F (EditorTest, UndoAndRedoKeysWithExactlyTheirModifiers)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    enum Action
    {
        none,
        undo,
        redo
    };
    struct Case
    {
        const char* name;
        K key;
        Action action;
    };
    const Case cases[] {
        // Steps first: an edit after one that was not undone would join its step.
        { "Cmd+Z", K ('z', M::commandModifier, 0), undo },
        { "Cmd+Z (capital)", K ('Z', M::commandModifier, 0), undo },
        { "Cmd+Shift+Z", K ('Z', M::commandModifier | M::shiftModifier, 0), redo },
        { "Cmd+Y", K ('y', M::commandModifier, 0), redo },
        { "Cmd+Option+Z", K ('z', M::commandModifier | M::altModifier, 0), none },
        { "Shift+Z", K ('z', M::shiftModifier, 0), none },
        { "Z", K ('z', 0, 0), none },
        { "Cmd+Shift+Y", K ('y', M::commandModifier | M::shiftModifier, 0), none },
        { "Cmd+Z with a button held", K ('z', M::commandModifier | M::leftButtonModifier, 0), none },
        { "Cmd+X", K ('x', M::commandModifier, 0), none },
    };
    // The gain the parameter should hold when a case starts. An undone edit takes it back, any
    // other leaves it 2 dB higher.
    float level = 0.0f;
    for (const auto& c : cases)
    {
        // One step to undo, or, undone already, one to redo.
        const float before = level;
        level += 2.0f;
        edit (xelo::id::inputGain, level);
        // Gives the redo keys something to bring back. In the third case the gain goes from 0 to
        // 2, is undone to 0, and the key has to return it to 2.
        if (c.action == redo)
            processor.history.undo();
        const float shown = value (xelo::id::inputGain);

        // The result says whether the editor used the key. A combination it does not know must be
        // reported as unused, so that others can still handle it.
        EXPECT_EQ (editor->keyPressed (c.key), c.action != none) << c.name;
        // After an undo the value from before the edit, after a redo the edited one, otherwise
        // whatever stood there just before the key.
        const float expected = c.action == undo ? before : c.action == redo ? level : shown;
        EXPECT_NEAR (value (xelo::id::inputGain), expected, 0.01f) << c.name;
        if (c.action == undo)
            level = before;
    }
}

TEST_F (EditorTest, UndoShowsOnTheHistoryBarAtOnce)
{
    edit (xelo::id::outputGain, -3.0f);
    // Closes the step, and the refresh below enables the button, so the test starts from exactly
    // one step to undo.
    processor.history.commit();
    editor->historyBar.refresh();
    ASSERT_TRUE (editor->historyBar.undoButton.isEnabled());

    editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    // Checked without a tick: the key handler has to refresh the bar itself. The only step is
    // undone, so undo is now empty and redo is available.
    EXPECT_FALSE (editor->historyBar.undoButton.isEnabled());
    EXPECT_TRUE (editor->historyBar.redoButton.isEnabled());
}

// --- handlers

TEST_F (EditorTest, CaptureAndListenStartTheAssistantOrCancelIt)
{
    auto& e = *editor;
    e.captureButton.onClick();
    EXPECT_EQ (processor.assistantState, 1);
    e.captureButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);

    // Id 4 is target 3, which the press hands to the processor along with the start.
    e.targetBox.setSelectedId (4, juce::dontSendNotification);
    e.listenButton.onClick();
    EXPECT_EQ (processor.assistantState, 2);
    EXPECT_EQ (processor.assistantTarget, 3);
    processor.assistantState = 3; // fine-tuning: a press cancels as well
    e.listenButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);

    // The captured-reference target without a capture only explains why nothing starts.
    const int rows = (int) xelo::getTechnoProfiles().size();
    e.targetBox.setSelectedId (rows + 1, juce::dontSendNotification);
    // Emptied first, so that any text found afterwards must come from the refused start.
    processor.assistantMessage.clear();
    e.listenButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);
    // The target is stored even though nothing starts.
    EXPECT_EQ (processor.assistantTarget, rows);
    EXPECT_TRUE (processor.assistantMessage.isNotEmpty());
    processor.stopTimer();
}

// Requests outside the list go to the nearest end: -3 gives 0 and 20 gives 11, the last module.
// Modules 5 and 6, the Clipper and the Maximizer, have fixed places, so UP and DOWN are disabled
// for them.
TEST_F (EditorTest, SelectingAModuleShowsExactlyItsPage)
{
    auto& e = *editor;
    struct Case
    {
        int asked, selected;
        bool movable;
    };
    for (const auto c : { Case { -3, 0, true }, Case { 20, 11, true }, Case { 5, 5, false }, Case { 6, 6, false }, Case { 8, 8, true } })
    {
        e.selectModule (c.asked);
        EXPECT_EQ (e.selectedModule, c.selected) << c.asked;
        EXPECT_EQ (visiblePages(), 1) << c.asked;
        EXPECT_TRUE (e.pages[(size_t) c.selected]->isVisible()) << c.asked;
        // Counted over all the buttons, so that one left lit from the previous case is noticed.
        int toggled = 0;
        for (auto& button : e.chainButtons)
            toggled += button.getToggleState() ? 1 : 0;
        EXPECT_EQ (toggled, 1) << c.asked;
        EXPECT_TRUE (e.chainButtons[(size_t) c.selected].getToggleState()) << c.asked;
        EXPECT_EQ (e.upButton.isEnabled(), c.movable) << c.asked;
        EXPECT_EQ (e.downButton.isEnabled(), c.movable) << c.asked;
    }
    e.chainButtons[xelo::module::tape].onClick();
    EXPECT_EQ (e.selectedModule, xelo::module::tape);
}

// The balance page hides the module's page without forgetting the selection, so a second press
// returns to the Imager. Only one of the page buttons may be lit at any time, "Tonal Balance"
// included.
TEST_F (EditorTest, TonalBalanceButtonSwitchesBetweenTheTwoPages)
{
    auto& e = *editor;
    e.selectModule (xelo::module::imager);
    e.balanceButton.onClick();
    EXPECT_TRUE (e.balanceShown);
    EXPECT_EQ (visiblePages(), 1);
    EXPECT_TRUE (e.pages[xelo::XeloMasterEditor::balancePage]->isVisible());
    EXPECT_TRUE (e.balanceButton.getToggleState());
    EXPECT_EQ (litPageButtons(), 1);

    e.balanceButton.onClick();
    EXPECT_FALSE (e.balanceShown);
    EXPECT_TRUE (e.pages[xelo::module::imager]->isVisible());
    EXPECT_FALSE (e.balanceButton.getToggleState());
    EXPECT_TRUE (e.chainButtons[xelo::module::imager].getToggleState());
    EXPECT_EQ (litPageButtons(), 1);

    // A chain button leaves the balance page too.
    e.balanceButton.onClick();
    e.chainButtons[xelo::module::tape].onClick();
    EXPECT_FALSE (e.balanceShown);
    EXPECT_EQ (visiblePages(), 1);
    EXPECT_TRUE (e.chainButtons[xelo::module::tape].getToggleState());
    EXPECT_EQ (litPageButtons(), 1);
}

TEST_F (EditorTest, MonitoringLevelMatchAndMeterResetReachTheProcessor)
{
    auto& e = *editor;
    // Master comes last because 0 is also the starting value; after 2 it is a real change. The
    // handlers are called directly, so Reference is stored here though no file is loaded.
    for (int k : { 1, 2, 0 })
    {
        e.monitorButtons[(size_t) k].onClick();
        EXPECT_EQ (processor.monitorSource.load(), k);
    }

    // The button toggles itself when clicked; the handler hands its new state on.
    for (const bool on : { true, false })
    {
        e.levelMatchButton.setToggleState (on, juce::dontSendNotification);
        e.levelMatchButton.onClick();
        EXPECT_EQ (processor.levelMatch.load(), on);
    }

    e.loudnessPanel.onReset();
    EXPECT_EQ (processor.outputMeter.resetRequested.load(), 1);
}

// --- the reference

juce::File writeWav (const juce::File& file, float amplitude, double seconds)
{
    // Writes the same 220 Hz sine to both channels of a 16-bit file. Amplitude sets the loudness,
    // which is what the tests below compare.
    constexpr double rate = 44100.0;
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int n = 0; n < frames; ++n)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, n, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / rate));

    // An output stream on an existing file would continue at its end, so a file of the same name
    // has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the stream. Both are closed when this function returns, which
    // completes the file before the caller loads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// loadChosenReference returns the text for an alert, empty when there is nothing to report. A
// cancelled choice and a success both return empty, so the status line and referenceLoaded tell
// them apart.
TEST_F (EditorTest, ChosenReferenceLoadsOrLeavesTheStatusAsItWas)
{
    auto& e = *editor;
    const auto folder = juce::File::createTempFile ("refs");
    // createTempFile only picks an unused name; the folder itself is made here.
    folder.createDirectory();
    const auto before = e.statusLabel.getText();

    // A cancelled chooser.
    EXPECT_TRUE (e.loadChosenReference (juce::File()).isEmpty());
    EXPECT_EQ (e.statusLabel.getText(), before);

    // A file that is not there: the loader's message for the alert, the status untouched.
    EXPECT_TRUE (e.loadChosenReference (folder.getChildFile ("missing.wav")).isNotEmpty());
    EXPECT_EQ (e.statusLabel.getText(), before);
    EXPECT_FALSE (processor.referenceLoaded.load());

    EXPECT_TRUE (e.loadChosenReference (writeWav (folder.getChildFile ("Club Master.wav"), 0.5f, 3.0)).isEmpty());
    EXPECT_TRUE (processor.referenceLoaded.load());
    EXPECT_EQ (e.statusLabel.getText(), "Reference loaded: Club Master (" + juce::String (processor.referenceLufs, 1)
                                            + " LUFS). Press Reference to hear it; it is also the Match EQ's reference now.");
    tick();
    EXPECT_TRUE (e.monitorButtons[2].isEnabled());

    // Removing it from the menu while it plays goes back to the master.
    processor.monitorSource.store (2);
    e.referenceMenuChosen (0); // dismissed
    EXPECT_TRUE (processor.referenceLoaded.load());
    // Item 2 removes the reference. The monitor was playing it, so the source has to fall back to
    // 0 or it would point at a file that is gone.
    e.referenceMenuChosen (2);
    EXPECT_FALSE (processor.referenceLoaded.load());
    EXPECT_EQ (processor.monitorSource.load(), 0);
    tick();
    EXPECT_FALSE (e.monitorButtons[2].isEnabled());

    folder.deleteRecursively();
}

TEST_F (EditorTest, TheCapturedReferenceRowNamesTheLoudnessOfTheReferenceLoadedLast)
{
    auto& e = *editor;
    const auto folder = juce::File::createTempFile ("refs");
    folder.createDirectory();
    const int rows = (int) xelo::getTechnoProfiles().size();

    // With the reference row chosen and with a profile chosen: the row is renamed, the choice stays.
    for (const int chosen : { rows + 1, 4 })
    {
        SCOPED_TRACE (chosen);
        ASSERT_TRUE (e.loadChosenReference (writeWav (folder.getChildFile ("Loud.wav"), 0.5f, 3.0)).isEmpty());
        tick();
        const float first = processor.referenceLufs;
        e.targetBox.setSelectedId (chosen, juce::dontSendNotification);

        ASSERT_TRUE (e.loadChosenReference (writeWav (folder.getChildFile ("Quiet.wav"), 0.15f, 3.0)).isEmpty());
        // 0.5 against 0.15 is about 10.5 dB, well over the 5 asked for. It makes sure the two
        // files would give the row different names.
        ASSERT_GT (first - processor.referenceLufs, 5.0f);
        tick();
        const auto name = "Captured reference  " + juce::String (processor.referenceLufs, 1) + " LUFS";
        EXPECT_EQ (e.targetBox.getItemText (rows), name);
        EXPECT_EQ (e.targetBox.getSelectedId(), chosen);
        // The text in the closed box is separate from the item's own, so it is checked as well.
        EXPECT_EQ (e.targetBox.getText(), chosen == rows + 1 ? name : processor.getTargetName (3));
    }
    folder.deleteRecursively();
}

TEST_F (EditorTest, TheChooserOpensWhereTheLastReferenceCameFrom)
{
    auto& e = *editor;
    // Without settings there is no place to remember a folder, and an empty File stands for no
    // preference.
    EXPECT_EQ (e.appSettings, nullptr); // no standalone app around the editor here
    EXPECT_EQ (e.referenceFolder(), juce::File());

    juce::PropertySet settings;
    e.appSettings = &settings;
    EXPECT_EQ (e.referenceFolder(), juce::File());
    const auto folder = juce::File::createTempFile ("refs");
    folder.createDirectory();

    // Only a loaded reference moves it.
    EXPECT_TRUE (e.loadChosenReference (folder.getChildFile ("missing.wav")).isNotEmpty());
    // The failed load must not store its folder, although the folder itself exists.
    EXPECT_EQ (e.referenceFolder(), juce::File());
    EXPECT_TRUE (e.loadChosenReference (writeWav (folder.getChildFile ("Club Master.wav"), 0.5f, 3.0)).isEmpty());
    EXPECT_EQ (e.referenceFolder(), folder);
    EXPECT_EQ (settings.getValue ("lastReferenceFolder"), folder.getFullPathName());

    // A setting that is not a full path, or a folder that has gone, opens nowhere in particular.
    settings.setValue ("lastReferenceFolder", "Music/references");
    EXPECT_EQ (e.referenceFolder(), juce::File());
    folder.deleteRecursively();
    settings.setValue ("lastReferenceFolder", folder.getFullPathName());
    EXPECT_EQ (e.referenceFolder(), juce::File());
}

// --- the background

TEST_F (EditorTest, MarkerBesideTheSelectedModuleAndASignalLineDownTheChain)
{
    auto& e = *editor;
    auto paint = [&] {
        auto image = std::make_unique<Canvas> (1300, 800);
        e.paint (image->g);
        return image;
    };

    e.selectModule (xelo::module::tape); // slot 7: its button ends at x = 202, rows at y = 310
    auto canvas = paint();
    // The button ends at 50 + 152 = 202, so x = 206 lies just right of it. Slot 7 covers y = 310
    // to 336, and 322 is near its middle; 292 is at the same height in slot 6.
    EXPECT_TRUE (coloursMatch (canvas->at (206, 322), xelo::theme::accent, 3));
    EXPECT_FALSE (coloursMatch (canvas->at (206, 292), xelo::theme::accent, 30)); // not beside the slot above

    // Between two rows, x = 32 carries the line; below the Maximizer's switch it ends.
    const auto line = canvas->at (32, 128);
    const auto beside = canvas->at (40, 128);
    // Red less blue measures how warm a pixel is. Comparing it with a point 8 px away leaves out
    // the background's own colour.
    EXPECT_GT (line.getRed() - line.getBlue(), beside.getRed() - beside.getBlue() + 30);
    // The Maximizer's switch ends at 448 + 26 = 474, so 480 is just below it.
    const auto below = canvas->at (32, 480);
    EXPECT_LT (below.getRed() - below.getBlue(), 20);

    e.balanceButton.onClick();
    canvas = paint();
    // Tape is still the selected module, but its page is not the one on show, so the marker goes.
    EXPECT_FALSE (coloursMatch (canvas->at (206, 322), xelo::theme::accent, 30));
}

TEST_F (EditorTest, BackgroundFollowsTheWindowSize)
{
    auto& e = *editor;
    // The accent stripe along the foot of the top bar ends dark at the right edge of the window.
    auto stripeEnd = [&] (int w, int h) {
        e.setSize (w, h);
        Canvas canvas (w, h);
        e.paint (canvas.g);
        // Two pixels in from the right edge. A background kept from another size would not have
        // the stripe's end there.
        return canvas.at (w - 2, 57);
    };
    const auto dark = xelo::theme::accent.darker (0.3f);
    EXPECT_TRUE (coloursMatch (stripeEnd (1300, 800), dark, 3));
    EXPECT_TRUE (coloursMatch (stripeEnd (1900, 1200), dark, 3));
    EXPECT_TRUE (coloursMatch (stripeEnd (1240, 760), dark, 3));
}
} // namespace
