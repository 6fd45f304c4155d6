/*
 * Gives the framework's standard widgets the palette's colours and the hardware look. The
 * constructor loads the colours into the base class, and the framework then calls the drawing,
 * font and layout overrides as widgets need them. A text button is painted in two passes,
 * background then caption, and both ask the same helpers whether it is lit and in what colour, so
 * the two agree. Keycaps and knobs are handed to the shared kit, while lamps, the chrome power
 * button and progress bars are painted here. Nothing is remembered between calls: a widget's look
 * follows from the arguments, its own colours and properties, and the palette.
 */
#include "editor/ThemeLookAndFeel.h"

#include "kit/HardwareKnob.h"

#include <algorithm>

namespace xelo::theme
{
namespace
{
// What the colours set below leave to the framework's widgets: window, widget and menu
// backgrounds, outline, text, fill, highlighted text and fill, menu text.
juce::LookAndFeel_V4::ColourScheme productScheme()
{
    // The values are positional, so their order must stay that of the framework's scheme: swapping
    // two still compiles but exchanges their roles. Alpha 0xD9 is 217/255, about 85%.
    return { bg, panel, panelHi, outline, text, accent, textInk, accent.withAlpha ((juce::uint8) 0xD9), text };
}
} // namespace

// The base class fills its colour table from the scheme first, and the calls below then replace
// single entries. Setting another colour scheme later would refill the table and lose these
// replacements.
LookAndFeel::LookAndFeel() : juce::LookAndFeel_V4 (productScheme())
{
    setColour (juce::ResizableWindow::backgroundColourId, bg);
    setColour (juce::Slider::textBoxTextColourId, text);
    // Transparent outline and background let the value text sit directly on whatever is behind the
    // slider.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, outline);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ComboBox::backgroundColourId, chromeMid);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, textInk);
    setColour (juce::PopupMenu::backgroundColourId, panelHi);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) 0xD9));
    setColour (juce::PopupMenu::highlightedTextColourId, textInk);
    setColour (juce::PopupMenu::headerTextColourId, textDim);
    setColour (juce::TextButton::buttonColourId, chromeMid);
    // This is the default lamp colour of a toggled button. A button that sets this colour on
    // itself overrides it, because lampColour() looks it up through the button.
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::TextEditor::backgroundColourId, panelHi);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::ProgressBar::foregroundColourId, accent);
    setColour (juce::ProgressBar::backgroundColourId, panelHi);
    // The file chooser's folder box is a combo box, drawn as a dark keycap like the others.
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, chromeMid);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, juce::Colours::white);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, textInk);
}

LookAndFeel::~LookAndFeel() = default;

// The framework's background colour is ignored: a resting button is a keycap, and a lit one takes
// its colour from lampColour().
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // component, where it would otherwise be clipped.
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    if (! isLit (button))
    {
        // At rest the cap sits low; it rises under the mouse and goes down again when pressed.
        qv::hw::drawKeycap (g, r, ! shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown);
        return;
    }

    const auto base = lampColour (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.35f), r.getX(), r.getY(),
                                             base.darker (0.3f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (juce::Colour (0xBF000000));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    // The highlight runs between the rounded corners, from 0.5 + 5 to the right edge less 5. At 60
    // pixels wide the right edge is 59.5 and the line spans 5.5 to 54.5; at 11 or less nothing is
    // left between the corners and it is skipped.
    const float highlightEnd = r.getRight() - 5.0f;
    if (highlightEnd > 5.5f)
    {
        g.setColour (juce::Colour (0x66FFFFFF));
        g.drawHorizontalLine (1, 5.5f, highlightEnd);
    }
}

// A button without the property counts as not accented. Background and caption both rely on this
// test, so a new lit condition belongs here and not in either of them.
bool LookAndFeel::isLit (const juce::Button& button)
{
    return button.getToggleState() || (bool) button.getProperties().getWithDefault ("accent", false);
}

// A button lit only by its property takes the palette's accent, not its own on-colour, which
// counts only while it is toggled on.
juce::Colour LookAndFeel::lampColour (const juce::Button& button, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A lamp is solid, whatever alpha its on-colour carries.
    auto base = (button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId) : accent)
                    .withAlpha ((juce::uint8) 0xFF);
    // The order sets the priority: disabled wins over pressed, and pressed over highlighted, since
    // a pressed button is usually under the mouse too.
    if (! button.isEnabled())
        return base.withMultipliedSaturation (0.3f).darker (0.4f);
    if (shouldDrawButtonAsDown)
        return base.darker (0.2f);
    if (shouldDrawButtonAsHighlighted)
        return base.brighter (0.12f);
    return base;
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The caption grows with the button up to a cap: a height of 20 gives 11, while 30 would give
    // 16.5 and is held at 14.
    return font (std::min (0.55f * (float) buttonHeight, 14.0f), true);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    const auto textFont = getTextButtonFont (button, button.getHeight());
    g.setFont (textFont);
    // The caption colour is chosen against the lamp as it looks in this very state, so a change of
    // shade on hover or press is taken into account.
    const auto colour = isLit (button) ? textOn (lampColour (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown))
                                       : button.findColour (juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Placed as the framework places it.
    const int yIndent = std::min (4, button.proportionOfHeight (0.3f));
    const int cornerSize = std::min (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (textFont.getHeight() * 0.6f);
    // A side joined to a neighbouring button gets a smaller indent. For a free button of 80 by 24
    // the font is 13.2, fontHeight 8 and cornerSize 12, so each indent is min (8, 2 + 6) = 8 and
    // the text gets 64 pixels; a joined side would take 2 + 3 = 5.
    const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool)
{
    // The caption alone decides the shape, so clearing a toggle's text turns it into a power
    // button.
    if (button.getButtonText().isEmpty())
    {
        drawPowerButton (g, button, shouldDrawButtonAsHighlighted);
        return;
    }

    const int w = button.getWidth(), h = button.getHeight();
    // Clamping keeps the rectangle from going negative when the button is less than two pixels
    // wide or high.
    const juce::Rectangle<float> r (1.0f, 1.0f, (float) std::max (w - 2, 0), (float) std::max (h - 2, 0));
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    juce::Colour textColour;

    if (button.getToggleState())
    {
        g.setGradientFill (juce::ColourGradient (tick.brighter (0.35f), 1.0f, 1.0f,
                                                 tick.darker (0.35f), 1.0f, 1.0f + r.getHeight(), false));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (juce::Colour (0xB2000000));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
        textColour = textInk;
    }
    else
    {
        // An unlit toggle stays low even under the mouse, unlike a text button.
        qv::hw::drawKeycap (g, r, true);
        textColour = juce::Colours::white.withAlpha ((juce::uint8) (button.isEnabled() ? 0xD9 : 0x66));
    }

    g.setColour (textColour);
    g.setFont (font (12.5f, true));
    g.drawText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, true);
}

void LookAndFeel::drawPowerButton (juce::Graphics& g, juce::ToggleButton& button, bool mouseOver)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const float side = std::min (w, h);
    const float d = std::max (side - 4.0f, 0.0f);
    // The face is the largest centred circle with a two-pixel margin. A button of 30 by 20 gives
    // side 20, d 16 and a face whose corner is at (7, 2). The inner disc and the symbol scale with
    // d; the stroke widths do not.
    const juce::Rectangle<float> face ((w - side) / 2.0f + 2.0f, (h - side) / 2.0f + 2.0f, d, d);
    const bool on = button.getToggleState();
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);

    // Away from the mouse the chrome sits a shade darker.
    const auto shade = [mouseOver] (juce::Colour c) { return mouseOver ? c : c.darker (0.1f); };

    juce::ColourGradient chrome (shade (chromeHi), face.getX(), face.getY(), shade (chromeLo), face.getX(), face.getBottom(), false);
    // The tone falls quickly between 0.45 and 0.55, which reads as a horizon reflected in metal,
    // then lifts again before the dark lower edge.
    chrome.addColour (0.45, shade (chromeMid));
    chrome.addColour (0.55, shade (chromeLo.brighter (0.25f)));
    chrome.addColour (0.85, shade (chromeMid.brighter (0.1f)));
    g.setGradientFill (chrome);
    g.fillEllipse (face);

    g.setColour (juce::Colour (0xB2000000));
    g.drawEllipse (face, 1.0f);

    g.setColour (on ? tick.withAlpha ((juce::uint8) 0x40) : juce::Colour (0x59000000));
    g.fillEllipse (face.reduced (0.16f * d));

    const auto centre = face.getCentre();
    const float a = 0.24f * d;
    juce::Path arc;
    // Angles run clockwise from twelve o'clock, so the arc leaves a gap of 1.3 radians, about 74
    // degrees, centred at the top. The final argument starts a new sub-path, without which a line
    // would be joined on from the path's start.
    arc.addCentredArc (centre.x, centre.y, a, a, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);

    g.setColour (on ? tick : textInk.withAlpha ((juce::uint8) 0xCC));
    g.strokePath (arc, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The bar of the power symbol stands in that gap. With d = 16, a is 3.84 and the bar runs from
    // 4.8 to about 0.8 above the centre.
    g.drawLine (centre.x, centre.y - 1.25f * a, centre.x, centre.y - 0.2f * a, 1.8f);
}

// The text passed by the framework is not drawn; the bar shows its progress by the fill alone.
void LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                   const juce::String&)
{
    const float w = (float) width, h = (float) height;
    const float inner = std::max (h - 2.0f, 0.0f);

    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);

    // The framework reports an indeterminate bar as a negative progress: it shows no fill.
    if (progress > 0.0 && progress <= 1.0)
    {
        const auto fg = bar.findColour (juce::ProgressBar::foregroundColourId);
        g.setGradientFill (juce::ColourGradient (fg.brighter (0.4f), 1.0f, 1.0f, fg.darker (0.3f), 1.0f, 1.0f + inner, false));
        // The fill lies one pixel inside the trough: at a width of 102, a progress of 0.5 fills 50
        // of the 100 inner pixels.
        g.fillRoundedRectangle (1.0f, 1.0f, std::max ((float) progress * (w - 2.0f), 0.0f), inner, (h - 2.0f) / 2.0f);
    }

    // The rim comes last so that it lies over both trough and fill.
    g.setColour (chromeMid.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), h / 2.0f, 0.8f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (14.0f, false);
}

// The arrow area and pressed state passed by the framework are ignored: the arrow's place follows
// from the width and height alone.
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max ((float) width - 1.0f, 0.0f), std::max ((float) height - 1.0f, 0.0f));
    qv::hw::drawKeycap (g, r, true);

    const float wellWidth = std::min (r.getWidth(), 22.0f);
    // The well keeps three pixels clear of the cap's right edge. For a box of 120 by 24 it spans
    // 100.5 to 116.5 across and 4.5 to 19.5 down.
    const juce::Rectangle<float> well (r.getRight() - wellWidth + 3.0f, 4.5f, std::max (wellWidth - 6.0f, 0.0f),
                                       std::max (r.getHeight() - 8.0f, 0.0f));
    g.setColour (juce::Colour (0x8C000000));
    g.fillRoundedRectangle (well, 3.0f);

    const auto m = well.getCentre();
    juce::Path arrow;
    arrow.addTriangle (m.x - 4.0f, m.y - 2.0f, m.x + 4.0f, m.y - 2.0f, m.x, m.y + 3.0f);
    g.setColour (accent);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (13.0f, true);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The 30 pixels are 6 on the left and 24 on the right for the arrow well. In a box 120 wide
    // the text ends at 96, short of the well at 100.5, so widening the well in drawComboBox()
    // means raising this number too.
    label.setBounds (6, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The label keeps the height it was given, but its typeface and weight are replaced.
    return font (label.getFont().getHeight(), false);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds ((float) x + 2.0f, (float) y + 2.0f, (float) std::max (width - 4, 0),
                                         (float) std::max (height - 4, 0));
    // The fill colour is looked up through the slider, so one knob can be recoloured by setting
    // that colour on it.
    const auto style = qv::ui::hardwareKnobStyleFor (slider, slider.findColour (juce::Slider::rotarySliderFillColourId));
    qv::ui::drawHardwareKnob (g, bounds, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, style);
}
} // namespace xelo::theme
