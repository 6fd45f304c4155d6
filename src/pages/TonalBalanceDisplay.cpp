/*
 * Measures the output's octave balance, smooths it, and paints it against a target curve together
 * with a verdict in words per region. The path runs from update, which picks every third tick and
 * skips quiet output, through measure, which blends new octave energies into levels, to paint,
 * which gets the centred differences from deviations. hasLevels separates the state before the
 * first measurement, when a prompt is shown, from the later one. Energies are kept as linear power
 * and go back to dB when they are compared with the target.
 */
#include "pages/TonalBalanceDisplay.h"

#include "assistant/ReferenceCurve.h"
#include "assistant/TechnoProfiles.h"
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
// Each measurement moves the shown balance 4 % of the way: it settles over a few seconds and
// ignores a single fill or break.
constexpr double smoothing = 0.04;
// Half the plotted range: the curve area spans -15 to +15 dB around the target.
constexpr float shownRangeDb = 15.0f;
} // namespace

// The limit itself counts as in range: 3.0 reads "in range (+3.0 dB)", while 4.2 reads "4.2 dB too
// much" and -4.2 "4.2 dB too little". The unrounded value decides, not the printed one.
BalanceVerdict balanceVerdict (float deviationDb)
{
    const float size = std::abs (deviationDb);
    if (size > TonalBalanceDisplay::toleranceDb)
        return { juce::String (size, 1) + (deviationDb > 0.0f ? " dB too much" : " dB too little"), theme::onLight (theme::hot) };
    return { "in range (" + juce::String (deviationDb > 0.0f ? "+" : "") + juce::String (deviationDb, 1) + " dB)",
             theme::onLight (theme::good) };
}

// Both scratch buffers get the scope ring's full size once, so that measure can reuse them without
// allocating.
TonalBalanceDisplay::TonalBalanceDisplay (XeloMasterProcessor& p)
    : processor (p), feed (p.displayFeed), left ((size_t) ScopeBuffer::size), right ((size_t) ScopeBuffer::size)
{
}

void TonalBalanceDisplay::update()
{
    // Only the remainder counts, so the count wraps instead of growing for the editor's life.
    const int call = tick;
    tick = (tick + 1) % ticksPerMeasurement;
    // Calls 0 and 1 of each round end here and call 2 goes on, so the first measurement comes at
    // the third tick.
    if (call != ticksPerMeasurement - 1)
        return;

    // Quiet output skips the measurement but not the repaint, so the last balance stays and a
    // newly chosen target still shows.
    if (feed.outputLoudness.momentary.load() >= quietLufs)
        measure();
    repaint();
}

void TonalBalanceDisplay::measure()
{
    // The analyzer starts empty for every measurement; the memory of earlier ones lives in levels
    // alone.
    analyzer.clear();
    analyzer.addNewest (feed.outputScope, feed.sampleRate.load(), left.data(), right.data());
    const auto octaves = bands::octaveLevels (bands::bandLevels (analyzer));

    for (int j = 0; j < bands::octaveCount; ++j)
    {
        // dB to linear power, so that the blend averages energies. The first measurement is taken
        // whole; after that an octave at 1 that measures 2 moves to 1.04, and a lasting change is
        // about 64 % through after 25 measurements.
        const double energy = std::pow (10.0, (double) octaves[(size_t) j] / 10.0);
        levels[j] = hasLevels ? levels[j] + (energy - levels[j]) * smoothing : energy;
    }
    // Set after the loop: set inside it, the octaves after the first would blend from zero instead
    // of taking their first value whole.
    hasLevels = true;
}

bands::OctaveLevels TonalBalanceDisplay::deviations() const
{
    bands::OctaveLevels difference {};
    if (! hasLevels)
        return difference;

    // The captured-reference target without a reference falls back to the first profile.
    const auto& profiles = getTechnoProfiles();
    // The first profile is the default, so target is never null; this needs a profile list that is
    // not empty. A valid row then selects its own curve, and another index selects the captured
    // curve if there is one.
    const float* target = profiles.front().curve;
    if (isProfileRow (targetIndex))
        target = profiles[(size_t) targetIndex].curve;
    else if (processor.hasReferenceCurve)
        target = processor.referenceCurve;

    // The small term keeps the logarithm finite: an octave with zero energy reads -200 dB instead
    // of minus infinity.
    for (int j = 0; j < bands::octaveCount; ++j)
        difference[(size_t) j] = (float) (10.0 * std::log10 (levels[j] + 1.0e-20)) - target[j];
    // Centred on the mid octaves as a reference curve is, so the overall level does not count.
    return bands::referenceCurve (difference);
}

void TonalBalanceDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Side panel S and plot P share the width inside the margins, with up to 10 px between them.
    // At 820 px wide, W is 800, S is held to 250 and P becomes 540.
    const auto W = (float) std::max (getWidth() - 20, 0), H = (float) std::max (getHeight() - 16, 0);
    const float S = std::min (0.32f * W, 250.0f);
    const float P = (W - S) - std::min (W - S, 10.0f);
    const juce::Rectangle<float> plot (10.0f, 8.0f, P, H);
    // Each trim is limited to the height that remains, so a very low component gives an empty
    // curve area and not a negative one.
    const auto curveArea = plot.withTrimmedTop (std::min (H, captionRow)).withTrimmedBottom (std::min (std::max (H - captionRow, 0.0f), labelRow));
    const float B = curveArea.getBottom(), LH = curveArea.getHeight();
    // +15 dB falls on the top of curveArea, 0 dB on its middle and -15 dB on its bottom.
    auto yFor = [&] (float db) { return B - (db + shownRangeDb) * LH / (2.0f * shownRangeDb); };

    // What is drawn in here depends on size and theme, not on measurements; the curve, the dots
    // and the words come after it and lie on top.
    FrameCache::paintUnderlay (*this, 0, [&] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());
        axis::drawFrequencyGrid (g, plot);

        g.setColour (theme::good.withAlpha ((juce::uint8) 0x29));
        g.fillRect (plot.getX(), yFor (toleranceDb), P, yFor (-toleranceDb) - yFor (toleranceDb));
        if (P > 0.0f)
        {
            g.setColour (theme::good.withAlpha ((juce::uint8) 0xB2));
            for (const float edge : { toleranceDb, -toleranceDb })
                g.fillRect (plot.getX(), (float) std::lround (yFor (edge)), P, 1.0f);
        }

        // The level labels stand left of the first octave's dot, where the curve never goes.
        g.setFont (theme::font (10.5f, false));
        for (const int db : { -12, -6, 0, 6, 12 })
        {
            const float y = yFor ((float) db);
            if (P > 0.0f)
            {
                g.setColour (db == 0 ? theme::outline : theme::outline.withAlpha ((juce::uint8) 0x66));
                g.fillRect (plot.getX(), (float) std::lround (y), P, 1.0f);
            }
            drawPlotLabel (g, (db > 0 ? "+" : "") + juce::String (db), juce::Rectangle<float> (plot.getX() + 2.0f, y - 7.0f, 24.0f, 14.0f),
                           juce::Justification::centredLeft, theme::textDim);
        }
        axis::drawFrequencyLabels (g, plot);
    });

    // Computed once and used for both the dots and the regions, so that the two halves show the
    // same measurement.
    const auto deviation = deviations();
    if (hasLevels)
    {
        juce::Point<float> points[bands::octaveCount];
        juce::Path curve;
        for (int j = 0; j < bands::octaveCount; ++j)
        {
            // The clamp affects the position alone. An octave at +20 dB has its dot at the +15 dB
            // edge, while its colour and its region's text use the full value.
            points[j] = { axis::xForFrequency (octaveCentres[j], plot),
                          yFor (std::clamp (deviation[(size_t) j], -shownRangeDb, shownRangeDb)) };
            if (j == 0)
                curve.startNewSubPath (points[j]);
            else
                curve.lineTo (points[j]);
        }
        g.setColour (theme::text);
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        for (int j = 0; j < bands::octaveCount; ++j)
        {
            const auto dot = juce::Rectangle<float> (10.0f, 10.0f).withCentre (points[j]);
            // The test includes the limit, as balanceVerdict does, so a deviation of exactly 3 dB
            // is good in both places.
            g.setColour (std::abs (deviation[(size_t) j]) <= toleranceDb ? theme::good : theme::hot);
            g.fillEllipse (dot);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
            g.drawEllipse (dot, 1.0f);
        }
    }

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    // The 3 is plain text and does not follow toleranceDb; a change to one needs the same change
    // in the other.
    g.drawText ("Middle line = " + targetName + "   |   green band = within " + "3" + " dB of it",
                juce::Rectangle<float> (16.0f, 14.0f, std::max (P - 12.0f, 0.0f), std::min (std::max (H - 12.0f, 0.0f), 14.0f)),
                juce::Justification::centredLeft, true);

    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (10.0f + W - S, 8.0f, S, H, 6.0f);
    auto inner = juce::Rectangle<float> (20.0f + W - S, 16.0f, std::max (S - 20.0f, 0.0f), std::max (H - 16.0f, 0.0f));

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText ("YOUR MASTER vs. THE TARGET", inner.removeFromTop (std::min (inner.getHeight(), 18.0f)),
                juce::Justification::centredLeft, true);

    // Without a measurement deviations gives zeros, which would read as a perfect match in all six
    // regions, so the prompt takes their place.
    if (! hasLevels)
    {
        g.setFont (theme::font (12.0f, false));
        g.drawFittedText ("Play your track. After a few seconds this shows where its tone sits against the target.",
                          inner.toNearestInt(), juce::Justification::topLeft, 4);
        return;
    }

    struct Region
    {
        const char* name;
        int first, last;
    };
    // first and last index the ten octaves, and together the rows cover 0 to 9 once. A region of
    // one octave repeats its index, so the mean of the two is that octave's own value.
    static constexpr Region regions[] { { "Sub (30 Hz)", 0, 0 },         { "Bass (60-125 Hz)", 1, 2 },
                                        { "Low mids (250-500 Hz)", 3, 4 }, { "Mids (1 kHz)", 5, 5 },
                                        { "Presence (2-4 kHz)", 6, 7 },  { "Air (8-16 kHz)", 8, 9 } };
    for (const auto& region : regions)
    {
        const float rest = inner.getHeight();
        // The height is worked out from what remains, so rows in a low panel shrink on the way
        // down: with 120 px left a row takes 26, and the next takes about 21.7 of the remaining
        // 94. From 168 px up a row gets the full 34.
        auto row = inner.removeFromTop (std::min (rest, std::min (rest / 6.0f + 6.0f, 34.0f)));
        g.setColour (theme::text);
        g.setFont (theme::font (12.0f, true));
        g.drawText (region.name, row.removeFromTop (std::min (row.getHeight(), 16.0f)), juce::Justification::centredLeft, true);

        // A plain mean in dB, so opposite errors cancel: octaves at +5 and -1 give "in range (+2.0
        // dB)" although the first one's dot is drawn hot.
        const auto verdict = balanceVerdict ((deviation[(size_t) region.first] + deviation[(size_t) region.last]) / 2.0f);
        g.setColour (verdict.colour);
        g.setFont (theme::font (11.5f, false));
        g.drawText (verdict.text, row, juce::Justification::topLeft, true);
    }
}
} // namespace xelo
