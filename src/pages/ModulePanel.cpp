/*
 * Divides a page into header, body and bottom strip, and paints the frame around what the derived
 * page supplies. resized() computes the rectangles and passes body and strip to the page's
 * layout(); paint() draws the header text and the pocket, then calls paintStrip() with the same
 * strip.
 */
#include "pages/ModulePanel.h"

#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace xelo
{
// Processor, parameters and feed are kept as references, so the processor must outlive the page.
// Without a channel identifier channelBox stays null, which is what resized() and paint() test.
ModulePanel::ModulePanel (XeloMasterProcessor& p, juce::Colour pageColour, const juce::String& pageDescription,
                          const juce::String& channelParameterId)
    : processor (p), parameters (p.parameters), feed (p.displayFeed), colour (pageColour), description (pageDescription)
{
    if (channelParameterId.isEmpty())
        return;

    channelBox = std::make_unique<ChoiceBox> (juce::String());
    channelBox->bind (parameters, channelParameterId);
    channelBox->box.setTooltip ("Stereo: the whole signal. Mid: only what is the same in both speakers (kick, bass, lead). "
                                "Side: only what differs between them (width, reverb, wide pads).");
    addAndMakeVisible (*channelBox);
}

// The box's attachment goes before the component it belongs to.
ModulePanel::~ModulePanel() { channelBox.reset(); }

void ModulePanel::paintStrip (juce::Graphics&, juce::Rectangle<int>) {}

juce::Rectangle<int> ModulePanel::stripBounds() const
{
    const int h = std::min (getHeight(), stripHeight);
    return { 0, getHeight() - h, getWidth(), h };
}

void ModulePanel::resized()
{
    const int w = getWidth();
    const auto strip = stripBounds();
    int rest = getHeight() - strip.getHeight();
    // The strip is served first, then the gap, then the header, and the body gets the remainder. A
    // height of 600 gives 200, 8, 32 and 360; a height of 205 leaves nothing for header or body.
    rest -= std::min (rest, stripGap);
    const int header = std::min (rest, headerHeight);

    if (channelBox != nullptr)
    {
        const int boxWidth = std::min (w, channelBoxWidth);
        channelBox->setBounds (w - boxWidth, 0, boxWidth, std::max (header - 4, 0));
    }

    layout ({ 0, header, w, rest - header }, strip);
}

void ModulePanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int rowHeight = std::max (std::min (getHeight(), headerHeight) - 4, 0);

    int textRight = w;
    if (channelBox != nullptr)
    {
        // The 124 is channelBoxWidth plus a 4 px gap, so the two must change together.
        textRight = w - 124;
        g.setColour (theme::textDim);
        g.setFont (theme::font (11.0f, true));
        g.drawText ("WORKS ON", juce::Rectangle<int> (textRight - 70, 0, 70, rowHeight), juce::Justification::centredRight, true);
        textRight -= 70 + 6;
    }

    g.setColour (theme::text);
    g.setFont (theme::font (12.5f, false));
    g.drawFittedText (description, 4, 0, std::max (textRight - 4, 0), rowHeight, juce::Justification::centredLeft, 2, 0.85f);

    if (showStrip)
    {
        const auto strip = stripBounds();
        qv::hw::drawPocket (g, strip.toFloat());
        paintStrip (g, strip);
    }
}
} // namespace xelo
