/*
 * Draws the learned reference and track spectra and, once both exist, the correction between them
 * on one shared scale of levels. paint() fits that scale into the plot between a status row and
 * the frequency labels, and hands the same rectangle to the helpers that build the paths.
 * spectrumPath() centres a learned spectrum on its own mean, while correctionPath() copies the
 * module's gains under its lock and evaluates the bells after letting go of it.
 */
#include "pages/MatchDisplay.h"

#include "assistant/BandLevels.h"
#include "assistant/MatchCurve.h"
#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"
#include "pages/PlotLabel.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
constexpr int levelLines[] { -12, -6, 0, 6, 12 };
constexpr float statusRow = 22.0f, labelRow = 16.0f; // kept free of the curves

// The fallback is used when no parameter has this identifier.
float parameterValue (XeloMasterProcessor& processor, const juce::String& identifier, float fallback)
{
    auto* value = processor.parameters.getRawParameterValue (identifier);
    return value != nullptr ? value->load() : fallback;
}

// A learned spectrum as the plot shows it: relative to its own mean over the mid bands.
juce::Path spectrumPath (const float (&levels)[bands::bandCount], juce::Rectangle<float> plot)
{
    bands::Levels learned {};
    std::copy (std::begin (levels), std::end (levels), learned.begin());
    // Taking the mean off lets a quiet track and a loud reference be compared by shape alone: with
    // a mean of -30 dB, a band at -24 dB is drawn at +6.
    const float mean = bands::alignmentMean (learned);

    juce::Path path;
    for (int i = 0; i < bands::bandCount; ++i)
    {
        const juce::Point<float> point (axis::xForFrequency (bands::centreFrequency (i), plot),
                                        MatchDisplay::yForLevel (learned[(size_t) i] - mean, plot));
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}
} // namespace

MatchDisplay::MatchDisplay (XeloMasterProcessor& p) : processor (p) {}

// 0 dB lies in the middle. On a plot 180 px high, +6 dB is 180 * 24 / 36 = 120 px above the
// bottom, and anything over +18 dB runs along the top.
float MatchDisplay::yForLevel (float db, juce::Rectangle<float> plot)
{
    const float clamped = std::clamp (db, -rangeDb, rangeDb);
    return plot.getBottom() - plot.getHeight() * (clamped + rangeDb) / (2.0f * rangeDb);
}

juce::Path MatchDisplay::correctionPath (juce::Rectangle<float> plot) const
{
    match::Gains gains {};
    {
        // Message thread: the audio thread only ever tries this lock, so holding it for fifteen
        // floats costs the sound at most one block's delay of new gains.
        auto& module = processor.matchEq;
        const juce::SpinLock::ScopedLockType hold (module.lock);
        std::copy (std::begin (module.pendingGains), std::end (module.pendingGains), gains.begin());
    }
    // The amount scales the gains before the bells are evaluated, so at 50 % a gain of 6 dB enters
    // as 3 dB. A gain that is not finite counts as 0, because otherwise it would spoil the whole
    // curve.
    const float amount = parameterValue (processor, id::matchAmount, 70.0f) * 0.01f;
    for (auto& gain : gains)
        gain = std::isfinite (gain) ? gain * amount : 0.0f;

    juce::Path path;
    // Written as a negation so that a width that is not a number also returns the empty path.
    if (! (plot.getWidth() > 0.0f))
        return path;

    const double rate = processor.displayFeed.sampleRate.load();
    for (float x = plot.getX(); x <= plot.getRight(); x += 2.0f)
    {
        const float hz = axis::frequencyForX (x, plot);
        const juce::Point<float> point (x, yForLevel ((float) match::bellsLevelDb (gains, hz, rate), plot));
        if (x == plot.getX())
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

void MatchDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // The curves get a smaller rectangle than the grid: of a plot 200 px high, 22 px go at the top
    // and 16 at the bottom, which leaves 162. A plot 30 px high loses 22 and then only the
    // remaining 8, so the height ends at zero and not below.
    const auto plot = axis::plotArea (getLocalBounds());
    const float right = plot.getRight();
    // The curves, even clamped at the range's edges, keep clear of the status line at the top and
    // the frequency labels at the bottom: the same frequencies across, a shorter span of levels.
    const auto curves = plot.withTrimmedTop (std::min (plot.getHeight(), statusRow))
                            .withTrimmedBottom (std::min (std::max (plot.getHeight() - statusRow, 0.0f), labelRow));
    // The level lines are placed with the curves' rectangle, not the plot's, so that they agree
    // with the spectra and with the dB labels drawn later.
    FrameCache::paintUnderlay (*this, 0, [&] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());
        axis::drawFrequencyGrid (g, plot);
        if (right > plot.getX())
            for (const int db : levelLines)
            {
                g.setColour (db == 0 ? theme::outline : theme::outline.withAlpha ((juce::uint8) 0x73));
                g.fillRect (plot.getX(), (float) std::lround (yForLevel ((float) db, curves)), right - plot.getX(), 1.0f);
            }
        axis::drawFrequencyLabels (g, plot);
    });

    // Read once per paint, so that the curves drawn and the status text chosen below follow from
    // the same state.
    const bool reference = processor.hasMatchReference, track = processor.hasMatchSource;
    if (reference)
    {
        g.setColour (theme::textDim.withAlpha ((juce::uint8) 0xbf));
        g.strokePath (spectrumPath (processor.matchReference, curves), juce::PathStrokeType (1.4f));
    }
    if (track)
    {
        const float dashes[] { 5.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.4f).createDashedStroke (dashed, spectrumPath (processor.matchSource, curves), dashes, 2);
        g.setColour (theme::text.withAlpha ((juce::uint8) 0xb2));
        g.fillPath (dashed);
    }
    if (reference && track)
    {
        // With the module switched off the correction is still drawn, but fainter, to show what
        // switching it on would apply.
        const bool on = parameterValue (processor, id::matchOn, 0.0f) > 0.5f;
        const auto& colour = theme::moduleColours[module::matchEq];
        g.setColour (on ? colour : colour.withAlpha ((juce::uint8) 0x73));
        g.strokePath (correctionPath (curves), juce::PathStrokeType (2.4f));
    }

    // Over the curves, which cross the right edge at any level.
    g.setFont (theme::font (10.5f, false));
    for (const int db : levelLines)
        drawPlotLabel (g, (db > 0 ? "+" : "") + juce::String (db),
                       juce::Rectangle<float> (right - 26.0f, yForLevel ((float) db, curves) - 7.0f, 24.0f, 14.0f),
                       juce::Justification::centredRight, theme::textDim);

    const char* status = reference && track ? "grey = reference   dashed = your track   orange = the correction being applied"
                         : reference        ? "The reference is learned. Still needed: your track (play it and press Learn My Track)."
                         : track            ? "Your track is learned. Still needed: a reference (Capture Ref, or load a reference file)."
                                            : "Nothing learned yet. Step 1: a reference. Step 2: your track.";
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    g.drawText (status, juce::Rectangle<int> (14, 12, std::max (w - 28, 0), std::min (std::max (h - 24, 0), 14)),
                juce::Justification::centredLeft, true);
}
} // namespace xelo
