#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "editor/LevelMeter.h"
#include "editor/LoudnessPanel.h"
#include "editor/ReferenceStrip.h"
#include "editor/ThemeLookAndFeel.h"
#include "editor/Toggle.h"
#include "kit/BrennHistoryBar.h"
#include "pages/ModulePanel.h"
#include "params/ParameterIds.h"
#include "params/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace xelo
{
class XeloMasterProcessor;
class BalancePanel;
class MaximizerPanel;

// The product's one window: presets, target and assistant along the top, the signal chain with
// the history and dither on the left, meters and loudness on the right, and between them the
// monitoring row over the page of the selected module. A passive view: everything the
// processor changes is pulled by one 33 ms timer.
class XeloMasterEditor : public juce::AudioProcessorEditor,
                         public juce::Timer
{
public:
    static constexpr int defaultWidth = 1300, defaultHeight = 800;
    static constexpr int minWidth = 1240, minHeight = 760;
    static constexpr int maxWidth = 1900, maxHeight = 1200;
    static constexpr int timerIntervalMs = 33;
    static constexpr int slowTickInterval = 30; // ticks between rebuilds of the costly texts
    static constexpr int balancePage = module::count;

    explicit XeloMasterEditor (XeloMasterProcessor& processor);
    ~XeloMasterEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    void layoutChain();
    void refreshTargetBox();
    // The captured reference's row names the reference's loudness; a new loudness renames it
    // and leaves the choice as it is.
    void renameReferenceTarget();

    // "Default" first, then a heading per group, each followed by its presets; an item's id is
    // the preset's index plus 1.
    static void fillPresetBox (juce::ComboBox& box, const std::vector<Preset>& presets);
    void selectModule (int moduleId);

    // "Reference...": the chooser while no reference is loaded, else a menu to load another
    // track or remove this one.
    void chooseReference();
    void openReferenceChooser();
    void referenceMenuChosen (int result);
    void referenceFileChosen (const juce::File& file);

    // Loads the chosen file; empty on success (the status line says so, and the app's settings
    // keep its folder for the chooser), else the message for the alert. No file, as from a
    // cancelled chooser, does nothing.
    juce::String loadChosenReference (const juce::File& file);

    // Where the chooser opens: the folder of the last reference loaded through it, while the
    // app's settings name one that exists; else nowhere in particular.
    juce::File referenceFolder() const;

    // The assistant's report as the "Why?" alert shows it.
    juce::String reportText() const;

    // What the background draws that depends on the size alone; paint() keeps it as an image.
    void paintFixedBackground (juce::Graphics& g);

    XeloMasterProcessor& processor;
    theme::LookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 700 };
    int lastAssistantState = 0;
    juce::String shownAssistantMessage; // the assistant's message last put on the status line
    juce::ComboBox presetBox;
    juce::ComboBox targetBox;
    juce::TextButton listenButton { "Listen" };
    juce::TextButton captureButton { "Capture Ref" };
    bool shownHasReference = false;
    float shownReferenceLufs = 0.0f;
    juce::Label statusLabel;
    qv::BrennHistoryBar historyBar;
    juce::Label linkLabel;
    juce::ComboBox streamingBox;
    juce::Label streamingLabel;
    juce::TextButton whyButton { "Why?" };
    int tickCount = 0;
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    std::array<juce::TextButton, module::count> chainButtons;
    std::array<std::unique_ptr<Toggle>, module::count> powerToggles;
    std::array<std::unique_ptr<ModulePanel>, module::count + 1> pages;
    MaximizerPanel* maximizerPage = nullptr;
    BalancePanel* balancePanel = nullptr;
    juce::TextButton upButton { "^" };
    juce::TextButton downButton { "v" };
    int shownOrder[10] {};
    juce::Rectangle<int> chainArea;
    juce::Rectangle<int> outputStageCaption;
    juce::Rectangle<int> exportCaption;
    int selectedModule = module::lowEnd;
    bool balanceShown = false;
    std::array<juce::TextButton, 3> monitorButtons;
    juce::TextButton levelMatchButton { "Level Match" };
    juce::TextButton referenceButton { "Reference..." };
    juce::TextButton balanceButton { "Tonal Balance" };
    ReferenceStrip referenceStrip;
    std::unique_ptr<juce::FileChooser> chooser;
    // The standalone app's settings file; none in a host.
    juce::PropertySet* appSettings = standaloneSettings();
    juce::Rectangle<int> monitorRow;
    Toggle ditherToggle { "Dither", theme::accent };
    ChoiceBox ditherBitsBox { {} };
    ChoiceBox ditherShapeBox { {} };
    LevelMeter inMeter { "IN" };
    LevelMeter outMeter { "OUT" };
    LoudnessPanel loudnessPanel;
    Knob inputKnob { "Input", theme::accent };
    Knob outputKnob { "Output", theme::accent };

private:
    static juce::PropertySet* standaloneSettings();
    void fillStreamingBox();
    void buildControls();
    void slowTick();
    void fastTick();
    void showBalancePage();
    void moveSelectedModule (int direction);
    void showReport();
    bool assistantBusy() const;
    // Puts the assistant's message on the status line.
    void showAssistantMessage();
    void keepKeyboardFocus();
    void fitStatusLine();

    // Undo and redo arrive only while the keys are in the editor; the shell shows the window
    // after building it, so the timer is the first to see it on screen.
    bool wasShowing = false;

    // What the background draws that depends on the size alone, at the display's pixel scale.
    juce::Image background;
    float backgroundScale = 0.0f;
    juce::Rectangle<int> backgroundSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XeloMasterEditor)
};
} // namespace xelo
