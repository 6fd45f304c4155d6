/*
 * Puts knobs, toggles, a choice box, buttons and a history bar in one window on a live processor,
 * then checks both directions of travel: parameter writes must show in the controls, and the bar's
 * undo must change the parameter and the knob bound to it. No message loop runs, so the test calls
 * the timer callbacks by hand, history first and bar second. The picture is painted before the
 * undo, and the slot colour is read from it.
 */
#include "PaintSupport.h"
#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "editor/ThemeLookAndFeel.h"
#include "editor/Toggle.h"
#include "kit/BrennHistoryBar.h"
#include "kit/HardwareKit.h"
#include "processor/PluginProcessor.h"

namespace
{
// A throwaway window of the controls every page is built from, bound to a real processor.
// With TORLYN_PREVIEW_PNG set to a file name the test also writes what it painted there.
class ControlsWindow : public juce::Component
{
public:
    explicit ControlsWindow (xelo::XeloMasterProcessor& p) : processor (p), historyBar (p.history)
    {
        setLookAndFeel (&lookAndFeel);

        inputKnob.bind (processor.parameters, xelo::id::inputGain);
        freqKnob.bind (processor.parameters, xelo::id::leFreq);
        ditherToggle.bind (processor.parameters, xelo::id::ditherOn);
        powerToggle.bind (processor.parameters, xelo::powerParam (xelo::module::lowEnd));
        modeBox.bind (processor.parameters, xelo::id::maxMode);
        listenButton.getProperties().set ("accent", true);
        const auto lowEnd = xelo::theme::moduleColours[xelo::module::lowEnd];
        // The cast picks the overload that takes alpha as 0 to 255 (0x47 is about 28 %); a plain
        // int would be ambiguous with the float overload.
        chainButton.setColour (juce::TextButton::buttonOnColourId, lowEnd.withAlpha ((juce::uint8) 0x47));
        chainButton.setToggleState (true, juce::dontSendNotification);

        for (auto* c : std::initializer_list<juce::Component*> { &inputKnob, &freqKnob, &ditherToggle, &powerToggle, &modeBox,
                                                                  &historyBar, &listenButton, &chainButton, &plainButton })
            addAndMakeVisible (c);
        // Calls resized() at once, so the children have their bounds before the constructor
        // returns.
        setSize (480, 250);
    }

    // Runs before the members are destroyed, so the window lets go of lookAndFeel while that
    // object still exists.
    ~ControlsWindow() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (qv::hw::col::body);
        qv::hw::fillGrain (g, getLocalBounds().toFloat(), 0.35f);
        qv::hw::drawPocket (g, { 10.0f, 10.0f, 220.0f, 140.0f });
        qv::hw::drawPocket (g, { 240.0f, 10.0f, 230.0f, 140.0f });
    }

    void resized() override
    {
        inputKnob.setBounds (20, 20, 100, 120);
        freqKnob.setBounds (120, 20, 100, 120);
        modeBox.setBounds (250, 20, 130, 45);
        ditherToggle.setBounds (250, 75, 130, 28);
        powerToggle.setBounds (400, 30, 26, 26);
        listenButton.setBounds (250, 112, 76, 28);
        chainButton.setBounds (334, 112, 126, 28);
        plainButton.setBounds (390, 75, 70, 28);
        historyBar.setBounds (20, 170, 190, 26);
    }

    xelo::XeloMasterProcessor& processor;
    // Declared ahead of the controls, so it is destroyed after them.
    xelo::theme::LookAndFeel lookAndFeel;
    xelo::Knob inputKnob { "Input", xelo::theme::accent };
    xelo::Knob freqKnob { "Frequency", xelo::theme::moduleColours[xelo::module::lowEnd] };
    xelo::Toggle ditherToggle { "Dither", xelo::theme::accent };
    xelo::Toggle powerToggle { {}, xelo::theme::moduleColours[xelo::module::lowEnd] };
    xelo::ChoiceBox modeBox { "MODE" };
    juce::TextButton listenButton { "Listen" };
    juce::TextButton chainButton { "Low End" };
    juce::TextButton plainButton { "Why?" };
    qv::BrennHistoryBar historyBar;
};

juce::Image paint (juce::Component& c, float scale = 1.0f)
{
    // The image grows with the scale and the transform enlarges the drawing to fit: 480 x 250 at 3
    // gives 1440 x 750, drawn at that resolution, not stretched afterwards.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (c.getWidth() * scale), juce::roundToInt (c.getHeight() * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

TEST (ControlsWindow, ShowsTheControlsBoundToARealProcessor)
{
    xelo::XeloMasterProcessor processor;
    // With the timer stopped, the history moves on only through the explicit timerCallback calls
    // below.
    processor.history.stopTimer();
    ControlsWindow window (processor);

    auto& gain = *processor.parameters.getParameter (xelo::id::inputGain);
    // The host call takes a normalised 0 to 1 value, so 6 is converted through the parameter's own
    // range first.
    gain.setValueNotifyingHost (gain.convertTo0to1 (6.0f));
    processor.parameters.getParameter (xelo::id::ditherOn)->setValueNotifyingHost (1.0f);
    auto& mode = *processor.parameters.getParameter (xelo::id::maxMode);
    mode.setValueNotifyingHost (mode.convertTo0to1 (2.0f));

    EXPECT_DOUBLE_EQ (window.inputKnob.slider.getValue(), 6.0);
    EXPECT_TRUE (window.ditherToggle.button.getToggleState());
    EXPECT_EQ (window.modeBox.box.getText(), "Loud");
    EXPECT_EQ (window.modeBox.box.getNumItems(), 6);

    for (int i = 0; i < 3; ++i)
        processor.history.timerCallback();
    window.historyBar.timerCallback();
    EXPECT_TRUE (window.historyBar.undoButton.isEnabled());

    const auto image = paint (window);
    if (auto* path = std::getenv ("TORLYN_PREVIEW_PNG"))
    {
        // Three times larger, to judge the details.
        juce::File file (path);
        // A FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (paint (window, 3.0f), out);
    }

    // The active snapshot slot is lit orange, next to the separator line.
    const auto& a = window.historyBar.slotButtons[0];
    // The button's position is relative to the bar, so the bar's own is added. At scale 1 a
    // component coordinate is also a pixel coordinate.
    const auto slotA = image.getPixelAt (window.historyBar.getX() + a.getX() + 3, window.historyBar.getY() + a.getY() + 3);
    EXPECT_TRUE (coloursMatch (slotA, qv::ui::C::orange, 2));

    // Undo from the bar reaches the processor.
    window.historyBar.undoButton.onClick();
    // One undo takes the gain from 6 back to 0, and the slider must follow without being touched.
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValue()), 0.0f);
    EXPECT_DOUBLE_EQ (window.inputKnob.slider.getValue(), 0.0);
    EXPECT_TRUE (window.historyBar.redoButton.isEnabled());
}
} // namespace
