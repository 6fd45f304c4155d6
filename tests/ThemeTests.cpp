/*
 * Draws single controls through the look and feel into small off-screen canvases and compares
 * chosen pixels with colours worked out by the theme's own formulas. Controls are put under a
 * shared parent, from which they inherit the look and their enabled state. The draw methods are
 * called directly, so mouse state, size and progress come from the arguments and no window or
 * mouse is needed. Sample points depend on the sizes given to each control, so changing a size
 * means working them out again.
 */
#include "PaintSupport.h"
#include "editor/ThemeLookAndFeel.h"

namespace
{
// TearDown detaches the look and feel while both members are alive, since a component must not be
// left pointing at a destroyed one. Controls are locals of a test body, so they are gone by then.
class ThemeTest : public ::testing::Test
{
protected:
    xelo::theme::LookAndFeel lookAndFeel;
    juce::Component parent;

    void SetUp() override { parent.setLookAndFeel (&lookAndFeel); }
    void TearDown() override { parent.setLookAndFeel (nullptr); }

    template <typename ButtonType>
    void adopt (ButtonType& button, int w, int h)
    {
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, w, h);
    }
};

// A 60 x 30 cap has a legend bar 3.5 px below its top: on row 4 when raised, row 5 when low.
bool capIsRaised (const Canvas& canvas)
{
    // Row 4 shows the bar's colour only in the raised position; a low cap has its bar one row
    // further down, and the match fails.
    return coloursMatch (canvas.at (30, 4), juce::Colour (0xFF55595F), 1);
}

TEST_F (ThemeTest, AnUnlitButtonRisesOnlyUnderTheMouse)
{
    juce::TextButton button ("Why?");
    adopt (button, 60, 30);

    // The order is highlighted, down, raised. The last case has the mouse over the button and
    // pressed, which must put the cap back down.
    for (auto [highlighted, down, raised] : { std::tuple { false, false, false }, { true, false, true }, { true, true, false } })
    {
        Canvas canvas (60, 32);
        lookAndFeel.drawButtonBackground (canvas.g, button, juce::Colours::red, highlighted, down);
        EXPECT_EQ (capIsRaised (canvas), raised) << highlighted << down;
    }
}

TEST_F (ThemeTest, LitButtonsTakeTheirColourOpaque)
{
    // The "on" colour is set with an alpha of 0x47, yet the expected colours are built from the
    // opaque module colour, so a draw that let the alpha through would fail.
    const auto onColour = xelo::theme::moduleColours[xelo::module::lowEnd].withAlpha ((juce::uint8) 0x47);
    struct Case
    {
        const char* name;
        bool toggled, accent, enabled;
        juce::Colour base;
    };
    // The third case settles precedence: with both toggled and accent set, the button's own "on"
    // colour wins. The fourth expects the module colour with 30% of its saturation, darkened by
    // 0.4.
    const Case cases[] {
        { "toggled", true, false, true, xelo::theme::moduleColours[xelo::module::lowEnd] },
        { "accent", false, true, true, xelo::theme::accent },
        { "toggled with accent", true, true, true, xelo::theme::moduleColours[xelo::module::lowEnd] },
        { "disabled parent", true, false, false, xelo::theme::moduleColours[xelo::module::lowEnd].withMultipliedSaturation (0.3f).darker (0.4f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("Lit");
        adopt (button, 60, 30);
        button.setColour (juce::TextButton::buttonOnColourId, onColour);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.getProperties().set ("accent", c.accent);
        // The button itself stays enabled; it counts as disabled because a component's enabled
        // state includes its parents'.
        parent.setEnabled (c.enabled);

        Canvas canvas (60, 30);
        // Red is passed as the background colour and appears in no expected value, so the lit
        // colour has to come from the button's state and properties.
        lookAndFeel.drawButtonBackground (canvas.g, button, juce::Colours::red, false, false);
        parent.setEnabled (true);

        // Half-way down the vertical gradient from base.brighter (0.35) to base.darker (0.3).
        const auto expected = c.base.brighter (0.35f).interpolatedWith (c.base.darker (0.3f), 0.5f);
        EXPECT_TRUE (coloursMatch (canvas.at (30, 15), expected, 6));
    }
}

TEST_F (ThemeTest, ToggleButtonsAreLitKeysOrChromePowerButtons)
{
    const auto tick = xelo::theme::moduleColours[xelo::module::exciter];

    juce::ToggleButton key ("Dither");
    adopt (key, 80, 28);
    key.setColour (juce::ToggleButton::tickColourId, tick);
    // Both states of the same key are kept, so only the toggle state differs between the two
    // pictures.
    Canvas off (80, 28), on (80, 28);
    lookAndFeel.drawToggleButton (off.g, key, false, false);
    key.setToggleState (true, juce::dontSendNotification);
    lookAndFeel.drawToggleButton (on.g, key, false, false);
    EXPECT_LT (off.at (6, 14).getRed(), 0x30); // a dark keycap
    EXPECT_TRUE (coloursMatch (on.at (6, 14), tick.brighter (0.35f).interpolatedWith (tick.darker (0.35f), 0.5f), 8));

    // Without text: the lamp, below the power symbol, glows in the tick colour when on.
    juce::ToggleButton power;
    adopt (power, 26, 26);
    power.setColour (juce::ToggleButton::tickColourId, tick);
    Canvas lampOff (26, 26), lampOn (26, 26);
    lookAndFeel.drawToggleButton (lampOff.g, power, true, false);
    power.setToggleState (true, juce::dontSendNotification);
    lookAndFeel.drawToggleButton (lampOn.g, power, true, false);
    // Red minus blue measures warmth: a neutral grey gives 0 however bright it is, so a lamp that
    // merely got lighter would not pass as glowing.
    const auto glow = [] (juce::Colour c) { return c.getRed() - c.getBlue(); };
    EXPECT_GT (glow (lampOn.at (13, 15)), glow (lampOff.at (13, 15)) + 25);
    EXPECT_LT (lampOff.at (13, 15).getBrightness(), 0.6f);

    // Away from the mouse the chrome is darker by 0.1.
    Canvas away (26, 26);
    // The button is still on, as in lampOn, so only the mouse differs. The sample at row 3 is on
    // the chrome, away from the lamp at row 15.
    lookAndFeel.drawToggleButton (away.g, power, false, false);
    EXPECT_TRUE (coloursMatch (away.at (13, 3), lampOn.at (13, 3).darker (0.1f), 3));
}

TEST_F (ThemeTest, ProgressBarFillsOnlyForAKnownProgress)
{
    // Declared before the bar, which keeps a reference to it. The pictures below depend on the
    // progress passed to the draw call instead.
    double shown = 0.0;
    juce::ProgressBar bar (shown);
    adopt (bar, 100, 8);
    bar.setColour (juce::ProgressBar::foregroundColourId, xelo::theme::accent);
    const auto trough = juce::Colour (0x99000000);
    // The colour half-way down the fill's gradient, sampled at row 4 of 8.
    const auto fill = xelo::theme::accent.brighter (0.4f).interpolatedWith (xelo::theme::accent.darker (0.3f), 0.5f);

    struct Case
    {
        double progress;
        bool filledAt25, filledAt75;
    };
    // At 0.5 the fill ends at x 50, so x 25 is filled and x 75 is not. Both -1.0 and 1.5 lie
    // outside 0 to 1 and count as unknown, leaving the trough empty.
    for (auto c : { Case { 0.0, false, false }, Case { -1.0, false, false }, Case { 0.5, true, false }, Case { 1.0, true, true },
                    Case { 1.5, false, false } })
    {
        Canvas canvas (100, 8);
        lookAndFeel.drawProgressBar (canvas.g, bar, 100, 8, c.progress, "50%");
        EXPECT_TRUE (coloursMatch (canvas.at (25, 4), c.filledAt25 ? fill : trough, 8)) << c.progress;
        EXPECT_TRUE (coloursMatch (canvas.at (75, 4), c.filledAt75 ? fill : trough, 8)) << c.progress;
    }
}

TEST_F (ThemeTest, ComboBoxIsAKeycapWithAnOrangeArrowInItsWell)
{
    juce::ComboBox box;
    adopt (box, 100, 26);

    // Well from x 80.5, 16 wide, y 4.5 to 21.5; the arrow's centre at (88.5, 13).
    Canvas canvas (100, 26);
    lookAndFeel.drawComboBox (canvas.g, 100, 26, false, 0, 0, 100, 26, box);
    EXPECT_TRUE (coloursMatch (canvas.at (88, 12), xelo::theme::accent, 2));
    // The well's lower left corner, clear of the arrow, must be nearly black.
    EXPECT_LT (canvas.at (82, 18).getBrightness(), 0.1f);

    // Narrow boxes keep a well 7 px narrower than themselves, and always the arrow.
    Canvas narrow (20, 26);
    // The box is still 100 px wide; the width of 20 comes from the arguments. The well is then 13
    // px wide, from x 3.5 to 16.5, which puts the arrow's centre at x 10.
    lookAndFeel.drawComboBox (narrow.g, 20, 26, false, 0, 0, 20, 26, box);
    EXPECT_TRUE (coloursMatch (narrow.at (10, 12), xelo::theme::accent, 2));

    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The text ends at x 76, 4.5 px before the well begins at x 80.5.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 1, 70, 24));
}

TEST_F (ThemeTest, LabelsAlwaysDrawPlain)
{
    // The framework draws every label, and a combo box's text, with the look and feel's
    // label font: a bold label font only keeps its height.
    juce::Label label;
    label.setFont (xelo::theme::font (10.0f, true));
    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_FALSE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
}
} // namespace
