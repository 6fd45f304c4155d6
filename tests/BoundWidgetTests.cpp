/*
 * Binds real knobs, toggles and choice boxes to a parameter tree and checks that values travel
 * both ways: a widget change sent with a synchronous notification must show in the parameter at
 * once, and host.set must show in the widget. GestureCounter listens to one parameter and tells
 * how many gestures and writes an action caused. Other cases rebind a widget, bind it to an
 * unknown identifier, or compare component bounds. Widgets are locals of the test body, so they go
 * before the fixture's host and tree they are attached to.
 */
#include "ParameterHost.h"
#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "editor/Toggle.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
// Counts the gestures and writes a control makes on one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Listens for its own lifetime, so the parameter has to outlive the counter. Writes made
    // before construction are not counted, which lets a test arrange its starting value first.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int writes = 0, begins = 0, ends = 0;
};

// A juce::Slider keeps its text box as a child Label. The first one found is returned, or null if
// there is none, so callers test for null first.
juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

class BoundWidgetTest : public ::testing::Test
{
protected:
    ParameterHost host;
    juce::AudioProcessorValueTreeState& tree = host.tree;
};

TEST_F (BoundWidgetTest, KnobTakesTheParametersRangeTextAndDefault)
{
    xelo::Knob knob ("Freq", juce::Colours::orange);
    knob.bind (tree, xelo::id::leFreq);

    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), 60.0);
    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), 250.0);
    // The skew comes with the range: the middle of the sweep is the geometric mean.
    EXPECT_NEAR (knob.slider.proportionOfLengthToValue (0.5), std::sqrt (60.0 * 250.0), 0.01);
    EXPECT_NEAR (knob.slider.getValue(), 120.0, 0.001);
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 120.0, 0.001);
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());

    host.set (xelo::id::leFreq, 200.0f);
    EXPECT_NEAR (knob.slider.getValue(), 200.0, 0.01);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), "200 Hz");
}

TEST_F (BoundWidgetTest, TypedNumberSetsTheParameterInItsUnits)
{
    xelo::Knob knob ("Input", juce::Colours::orange);
    knob.setSize (90, 110);
    knob.bind (tree, xelo::id::inputGain);

    auto* box = valueBox (knob.slider);
    ASSERT_NE (box, nullptr);
    // Acts as the user's typing: the synchronous notification lets the slider parse the bare
    // number before the parameter is read, and the box is then rewritten with the unit.
    box->setText ("-3.5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::inputGain), -3.5f);
    EXPECT_EQ (box->getText(), "-3.5 dB");
}

TEST_F (BoundWidgetTest, KnobDoubleClickReturnsToTheDefaultInOneGesture)
{
    xelo::Knob knob ("Output", juce::Colours::orange);
    knob.setSize (90, 110);
    knob.bind (tree, xelo::id::outputGain);
    host.set (xelo::id::outputGain, 7.0f);

    GestureCounter counter (host.parameter (xelo::id::outputGain));
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // A hand-made event with a click count of 2, passed straight to the slider, so no window or
    // real mouse is needed.
    const juce::MouseEvent click (source, { 40.0f, 40.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob.slider, &knob.slider, now,
                                  { 40.0f, 40.0f }, now, 2, false);
    knob.slider.mouseDoubleClick (click);

    EXPECT_FLOAT_EQ (host.value (xelo::id::outputGain), 0.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.writes, 1);
}

TEST_F (BoundWidgetTest, RebindingMovesAKnobToTheOtherParameterOnly)
{
    xelo::Knob knob ("Gain", juce::Colours::orange);
    knob.bind (tree, xelo::id::inputGain);
    knob.bind (tree, xelo::id::clipDrive);

    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), 12.0);
    knob.slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::clipDrive), 4.0f);
    EXPECT_FLOAT_EQ (host.value (xelo::id::inputGain), 0.0f);

    // The reverse direction: a leftover attachment to the first parameter would drag the knob to
    // -10 here.
    host.set (xelo::id::inputGain, -10.0f);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 4.0);
}

TEST_F (BoundWidgetTest, UnknownIdentifierLeavesEveryControlUnboundAndUnchanged)
{
    xelo::Knob knob ("Gain", juce::Colours::orange);
    knob.bind (tree, xelo::id::inputGain);
    host.set (xelo::id::inputGain, 5.0f);
    knob.bind (tree, "no_such_parameter");

    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 5.0);
    EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), 0.0);
    // Neither direction may still work: the parameter moves to -5 while the knob stays at 5, then
    // the knob moves to 1 while the parameter stays at -5.
    host.set (xelo::id::inputGain, -5.0f);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 5.0);
    knob.slider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::inputGain), -5.0f);

    xelo::Toggle toggle ("Dither", juce::Colours::orange);
    toggle.bind (tree, xelo::id::ditherOn);
    toggle.button.setToggleState (true, juce::sendNotificationSync);
    toggle.bind (tree, "no_such_parameter");
    EXPECT_EQ (toggle.attachment, nullptr);
    EXPECT_TRUE (toggle.button.getToggleState());
    toggle.button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::ditherOn), 1.0f);

    xelo::ChoiceBox choice ("MODE");
    choice.bind (tree, xelo::id::maxMode);
    // Unlike the knob and the toggle, which keep what they showed, the choice box loses the items
    // its first binding listed.
    choice.bind (tree, "no_such_parameter");
    EXPECT_EQ (choice.attachment, nullptr);
    EXPECT_EQ (choice.box.getNumItems(), 0);
}

TEST_F (BoundWidgetTest, ToggleFollowsItsSwitchAndSetsItInOneGesture)
{
    xelo::Toggle toggle ({}, juce::Colours::orange);
    toggle.bind (tree, xelo::id::maxTruePeak);
    EXPECT_TRUE (toggle.button.getToggleState());

    GestureCounter counter (host.parameter (xelo::id::maxTruePeak));
    toggle.button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::maxTruePeak), 0.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    host.set (xelo::id::maxTruePeak, 1.0f);
    EXPECT_TRUE (toggle.button.getToggleState());
    EXPECT_EQ (toggle.button.findColour (juce::ToggleButton::tickColourId), juce::Colours::orange);
}

TEST_F (BoundWidgetTest, ChoiceBoxListsTheChoicesAndFollowsTheParameter)
{
    xelo::ChoiceBox choice ("MODE");
    host.set (xelo::id::maxMode, 3.0f);
    choice.bind (tree, xelo::id::maxMode);

    ASSERT_EQ (choice.box.getNumItems(), xelo::maximizerModeNames.size());
    for (int i = 0; i < choice.box.getNumItems(); ++i)
    {
        EXPECT_EQ (choice.box.getItemText (i), xelo::maximizerModeNames[i]);
        // Item identifiers are the choice index plus one, because a ComboBox reserves 0 for no
        // selection: index 3 shows as identifier 4, and picking identifier 6 below writes index 5.
        EXPECT_EQ (choice.box.getItemId (i), i + 1);
    }
    EXPECT_EQ (choice.box.getSelectedId(), 4);

    choice.box.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value (xelo::id::maxMode), 5.0f);
}

TEST_F (BoundWidgetTest, RebindingAChoiceBoxReplacesItsItemsAndLeavesTheNewParameterAlone)
{
    xelo::ChoiceBox choice ({});
    choice.bind (tree, xelo::id::maxMode);
    choice.box.setSelectedId (5, juce::sendNotificationSync);

    // Attached before the rebind, so that any write to the new parameter while the box is refilled
    // and its selection set would be counted.
    GestureCounter counter (host.parameter (xelo::id::ditherBits));
    choice.bind (tree, xelo::id::ditherBits);
    EXPECT_EQ (choice.box.getNumItems(), 3);
    EXPECT_EQ (choice.box.getItemText (2), "20 bit");
    EXPECT_EQ (choice.box.getSelectedId(), 1);
    EXPECT_EQ (counter.writes, 0);
    EXPECT_FLOAT_EQ (host.value (xelo::id::maxMode), 4.0f);

    // A switch is not a choice: no items, but attached all the same.
    choice.bind (tree, xelo::id::ditherOn);
    EXPECT_EQ (choice.box.getNumItems(), 0);
    EXPECT_NE (choice.attachment, nullptr);
}

TEST (BoundWidgetLayout, ChoiceBoxCentresABoxOfAtMost26BelowItsCaption)
{
    struct Case
    {
        const char* caption;
        int height;
        juce::Rectangle<int> box;
    };
    // A non-empty caption takes the top 15 pixels, and the box takes up to 26 of the rest,
    // centred. Height 55 leaves 40, so the box starts at 15 + (40 - 26) / 2 = 22; height 20 leaves
    // 5, which the box fills. Without a caption, height 31 gives (31 - 26) / 2 = 2 in whole
    // pixels.
    for (auto c : { Case { "MODE", 20, { 0, 15, 100, 5 } }, Case { "", 20, { 0, 0, 100, 20 } },
                    Case { "MODE", 55, { 0, 22, 100, 26 } }, Case { "", 31, { 0, 2, 100, 26 } } })
    {
        xelo::ChoiceBox choice (c.caption);
        choice.setSize (100, c.height);
        EXPECT_EQ (choice.box.getBounds(), c.box) << c.caption << " " << c.height;
        if (*c.caption != 0)
        {
            EXPECT_EQ (choice.caption.getBounds(), juce::Rectangle<int> (0, 0, 100, 15));
        }
    }
}

TEST (BoundWidgetLayout, KnobCaptionAboveTakesNoClicks)
{
    xelo::Knob knob ("Input", juce::Colours::orange);
    knob.setSize (87, 110);
    // getComponentAt skips invisible components and a new component starts out invisible, so
    // without this both lookups below would return null.
    knob.setVisible (true);
    EXPECT_EQ (knob.caption.getBounds(), juce::Rectangle<int> (0, 0, 87, 15));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 15, 87, 95));

    // A press on the caption lands on no control.
    EXPECT_EQ (knob.getComponentAt (40, 7), &knob);
    EXPECT_EQ (knob.getComponentAt (40, 50), &knob.slider);
}
} // namespace
