/*
 * Shows two crossover parameters as draggable lines over a spectrum. The edges' frequencies are
 * not stored here: drawing and hit testing read them from the parameters each time, so a change
 * made elsewhere shows at the next paint. A press picks an edge and opens its change gesture,
 * dragging writes the frequency under the mouse, and the release closes the gesture.
 */
#include "pages/CrossoverDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
CrossoverDisplay::CrossoverDisplay (juce::AudioProcessorValueTreeState& parameters, const juce::String& lowEdgeId,
                                    const juce::String& highEdgeId, juce::Colour displayColour)
    : colour (displayColour)
{
    // An unknown identifier gives null, and the assertion checks for that in debug builds only, so
    // the methods below test the pointers again.
    edges[0] = parameters.getParameter (lowEdgeId);
    edges[1] = parameters.getParameter (highEdgeId);
    jassert (edges[0] != nullptr && edges[1] != nullptr);
}

// A gesture left open would keep the history from ever committing again.
CrossoverDisplay::~CrossoverDisplay() { endGesture(); }

juce::Rectangle<float> CrossoverDisplay::plot() const { return axis::plotArea (getLocalBounds()); }

float CrossoverDisplay::edgeHz (int edge) const
{
    // The parameter holds a value from 0 to 1, converted here to hertz. A missing one reads as the
    // axis's lowest frequency.
    const auto* parameter = edges[edge];
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : axis::lowestHz;
}

float CrossoverDisplay::edgeX (int edge) const { return axis::xForFrequency (edgeHz (edge), plot()); }

juce::Rectangle<float> CrossoverDisplay::bandArea (int band) const
{
    const auto area = plot();
    const float x0 = edgeX (0), x1 = edgeX (1);
    // Neighbouring bands share an edge. On a plot from 10 to 410 with edges at 110 and 300, the
    // widths are 100, 190 and 110.
    const float left = band == 0 ? area.getX() : band == 1 ? x0 : x1;
    const float right = band == 0 ? x0 : band == 1 ? x1 : area.getRight();
    return { left, area.getY(), right - left, area.getHeight() };
}

int CrossoverDisplay::hit (float x) const
{
    if (plot().isEmpty())
        return -1;
    // The order decides, not the distance: with edges at 100 and 106, x = 101 takes the high one
    // although the low one is nearer.
    for (const int edge : { 1, 0 })
        if (edges[edge] != nullptr && std::abs (x - edgeX (edge)) < grabDistance)
            return edge;
    return -1;
}

juce::String CrossoverDisplay::edgeLabel (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    // The unit is picked before rounding: 249.6 gives "250 Hz", 1250 gives "1.25 kHz".
    return juce::String ((int) std::lround (hz)) + " Hz";
}

void CrossoverDisplay::mouseMove (const juce::MouseEvent& e)
{
    const int edge = hit (e.position.x);
    if (edge != hoverEdge)
    {
        hoverEdge = edge;
        repaint();
    }
    setMouseCursor (edge >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void CrossoverDisplay::mouseExit (const juce::MouseEvent&)
{
    // The dragged edge is kept separately, so it stays lit when the mouse leaves during a drag.
    hoverEdge = -1;
    repaint();
}

void CrossoverDisplay::endGesture()
{
    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
    // Cleared so that a second call does nothing; the press, the release and the destructor all
    // call this.
    gestureParameter = nullptr;
}

void CrossoverDisplay::mouseDown (const juce::MouseEvent& e)
{
    dragEdge = hit (e.position.x);
    if (dragEdge < 0)
        return;

    // Closed before the pointer is replaced, or an earlier gesture could no longer be ended. The
    // new pointer cannot be null, since hit() passes over missing edges.
    endGesture();
    gestureParameter = edges[dragEdge];
    gestureParameter->beginChangeGesture();
}

void CrossoverDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragEdge < 0)
        return;

    // A plot without width has no frequency under the mouse.
    const auto area = plot();
    if (gestureParameter != nullptr && area.getWidth() > 0.0f)
    {
        const auto& range = gestureParameter->getNormalisableRange();
        // Limited in hertz to the parameter's own range, so a drag beyond the plot stops there.
        // The other edge is not consulted, which is why the two can cross.
        const float hz = std::clamp (axis::frequencyForX (e.position.x, area), range.start, range.end);
        gestureParameter->setValueNotifyingHost (range.convertTo0to1 (hz));
    }
    repaint();
}

void CrossoverDisplay::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    dragEdge = -1;
}

void CrossoverDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto area = plot();
    // Nothing in here depends on the spectrum, the edges or the hover state; those are drawn after
    // it.
    FrameCache::paintUnderlay (*this, 0, [&] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());
        if (! area.isEmpty())
            axis::drawFrequencyGrid (g, area);
    });
    if (area.isEmpty())
        return;

    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillPath (analyzer.createPath (area, -90.0f, 0.0f, true));
    g.setColour (colour.withAlpha ((juce::uint8) 0x99));
    g.strokePath (analyzer.createPath (area, -90.0f, 0.0f, false),
                  juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (paintBand)
        for (int band = 0; band < 3; ++band)
            paintBand (g, bandArea (band), band);

    for (int edge = 0; edge < 2; ++edge)
    {
        if (edges[edge] == nullptr)
            continue;
        const float hz = edgeHz (edge);
        const float x = axis::xForFrequency (hz, area);
        const bool lit = dragEdge == edge || hoverEdge == edge;
        const float barWidth = lit ? 3.0f : 2.0f;
        g.setColour (lit ? theme::text : colour);
        g.fillRect (x - barWidth / 2.0f, area.getY(), barWidth, area.getHeight());

        const juce::Rectangle<float> box (x - 34.0f, 10.0f, 68.0f, 18.0f);
        g.setColour (theme::bg.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (theme::text);
        g.setFont (theme::font (11.0f, true));
        g.drawText (edgeLabel (hz), box, juce::Justification::centred, true);
    }
    axis::drawFrequencyLabels (g, area);
}
} // namespace xelo
