/*
 * Draws the output spectrum with the current reductions hanging over it. update() runs once per
 * tick, advancing the analyzer and the held reduction of each band; paint() only reads those, so
 * extra repaints do not speed up the decay. The underlay with pocket, range tint and grid goes
 * through a frame cache, and the moving curves and the labels are drawn over it.
 */
#include "pages/ResonanceDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"
#include "pages/PlotLabel.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
ResonanceDisplay::ResonanceDisplay (juce::AudioProcessorValueTreeState& tree, DisplayFeed& f) : parameters (tree), feed (f) {}

void ResonanceDisplay::update()
{
    analyzer.update (feed.outputScope, feed.sampleRate.load());

    // The audio thread stores these once per frame; a set mixed from two frames is harmless.
    const auto& current = feed.resonanceReductions;
    for (int i = 0; i < bandCount; ++i)
    {
        const float now = current[(size_t) i].load (std::memory_order_relaxed);
        auto& held = reduction[(size_t) i];
        // A rise shows at once and a fall is gradual: once a band's reduction ends, a held 10 dB
        // goes to 8, then 6.4.
        held = held < now ? now : held * holdDecay;
    }
}

float ResonanceDisplay::strongestReduction() const
{
    return std::max (0.0f, *std::max_element (reduction.begin(), reduction.end()));
}

void ResonanceDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto& colour = theme::moduleColours[module::resonance];
    const auto plot = axis::plotArea (getLocalBounds());
    const float right = plot.getRight();
    // Zero reduction lies on the top edge and 36 dB on the bottom one, so 12 dB reaches a third of
    // the way down.
    auto depthY = [&] (float reductionDb) { return plot.getY() + reductionDb / fullDepthDb * plot.getHeight(); };

    float from = 200.0f, to = 12000.0f;
    // The values above serve only if the lookup finds no parameter.
    if (auto* value = parameters.getRawParameterValue (id::resLo))
        from = value->load();
    if (auto* value = parameters.getRawParameterValue (id::resHi))
        to = value->load();
    // Crossed knobs still mark the same range.
    const float start = axis::xForFrequency (std::min (from, to), plot);
    const float end = axis::xForFrequency (std::max (from, to), plot);
    // The key is built from the two range edges, the values in this block that a knob can move.
    // Anything else the block comes to depend on belongs in the key too.
    FrameCache::paintUnderlay (*this, FrameCache::keyOf (start, end), [&] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());
        g.setColour (colour.withAlpha ((juce::uint8) 0x12));
        g.fillRect (start, plot.getY(), end - start, plot.getHeight());
        axis::drawFrequencyGrid (g, plot);
    });

    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    // The spectrum has its own scale, -90 to 0 dB, so the depth labels further down do not apply
    // to it.
    g.fillPath (analyzer.createPath (plot, -90.0f, 0.0f, true));
    g.setColour (colour.withAlpha ((juce::uint8) 0x99));
    g.strokePath (analyzer.createPath (plot, -90.0f, 0.0f, false), juce::PathStrokeType (1.2f));

    juce::Path cut;
    // Starts and ends on the top edge, so that closing the path fills the space between that edge
    // and the band depths.
    cut.startNewSubPath (plot.getX(), plot.getY());
    for (int i = 0; i < bandCount; ++i)
    {
        // The centre of band i on a logarithmic axis covering a factor of 1000. With 96 bands,
        // band 0 lies at about 1.04 times the lowest frequency.
        const float centre = axis::lowestHz * std::pow (1000.0f, ((float) i + 0.5f) / (float) bandCount);
        cut.lineTo (axis::xForFrequency (centre, plot), depthY (reduction[(size_t) i]));
    }
    cut.lineTo (right, plot.getY());
    cut.closeSubPath();
    g.setColour (theme::hot.withAlpha ((juce::uint8) 0x99));
    g.fillPath (cut);

    g.setFont (theme::font (10.5f, false));
    for (const int db : { 3, 6, 12 })
    {
        // Rounded, so that the 1 px line falls on a whole pixel.
        const float y = (float) std::lround (depthY ((float) db));
        if (plot.getWidth() > 0.0f)
        {
            g.setColour (theme::outline.withAlpha ((juce::uint8) 0x80));
            g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        }
        drawPlotLabel (g, "-" + juce::String (db), juce::Rectangle<float> (right - 26.0f, y - 7.0f, 24.0f, 14.0f),
                       juce::Justification::centredRight, theme::textDim);
    }
    axis::drawFrequencyLabels (g, plot);

    g.setFont (theme::font (11.0f, false));
    drawPlotLabel (g, "red = what is being turned down right now   |   tinted = the range it listens in",
                   juce::Rectangle<float> (14.0f, 12.0f, std::max (plot.getWidth() - 12.0f, 0.0f),
                                           std::min (std::max (plot.getHeight() - 12.0f, 0.0f), 14.0f)),
                   juce::Justification::topLeft, theme::textDim);
}
} // namespace xelo
