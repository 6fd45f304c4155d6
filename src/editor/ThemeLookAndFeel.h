#pragma once

#include "editor/Theme.h"

namespace xelo::theme
{
// Draws every standard widget in the hardware look: text buttons, toggle buttons and combo
// boxes as keycaps (a button is lit when toggled on or when its component property "accent"
// is true), an empty-text toggle as a round chrome power button, rotary sliders as hardware
// knobs (bipolar when their range spans zero or their property "bipolar" is true).
// Text on a lit button takes ink or white by the lamp's colour. Its colour scheme, under the
// colours it sets itself, is the palette's, so that menus, alerts and the framework's dialogs
// drawn through it are light like the window.
// Whoever installs it must set their look and feel back to none before it is destroyed.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    // A lit button is drawn as a lamp of this colour; any other is a keycap.
    static bool isLit (const juce::Button&);
    static juce::Colour lampColour (const juce::Button&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown);
    void drawPowerButton (juce::Graphics&, juce::ToggleButton&, bool mouseOver);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace xelo::theme
