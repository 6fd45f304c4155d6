/*
 * Measures the low end of the output and draws it as a spectrum beside a column of readouts. Each
 * call of analyse() copies the ring once and derives the levels, the sub and bass energies, the
 * kick's pitch, the stereo correlation and the punch reading from it and the shaper's meter. The
 * results stay in members that paint() only reads, so they move at the rate of analyse(), not of
 * repaints. The mouse handlers turn the crossover line into a parameter drag, which starts only if
 * mouseMove() last found the pointer near the line.
 */
#include "pages/LowEndDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/BrennLink.h"
#include "kit/HardwareKit.h"
#include "pages/PlotLabel.h"
#include "pages/SpectrumAnalyzer.h"
#include "processor/dsp/BiquadSection.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
constexpr float floorDb = -120.0f;
constexpr float lowestHz = 20.0f, highestHz = 500.0f;
constexpr float bottomDb = -84.0f, topDb = -6.0f;
constexpr int warmUp = 2048; // samples the mono check's filters settle over
const float logRange = std::log (highestHz / lowestHz);
} // namespace

LowEndDisplay::LowEndDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& f)
    : feed (f),
      fftData ((size_t) (2 * fftSize), 0.0f),
      levels ((size_t) bins, floorDb),
      freqParam (parameters.getParameter (id::leFreq)),
      scopeLeft ((size_t) fftSize, 0.0f),
      scopeRight ((size_t) fftSize, 0.0f),
      window ((size_t) fftSize)
{
    // The window falls to zero at both ends, which limits how far a strong bass note spreads into
    // other bins. Its mean is about a half, so a sine of amplitude 1 gives fftSize / 4 in its bin;
    // analyse() undoes that with 4 / fftSize.
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1));
}

// A drag cut short by closing the window must not leave its gesture open.
LowEndDisplay::~LowEndDisplay()
{
    if (gestureParam != nullptr)
        gestureParam->endChangeGesture();
}

// The order matters: findKick() reads the levels updated here, and both it and measureMono()
// depend on the current binHz. The smoothing counts calls, not elapsed time, so a faster refresh
// also makes the readouts move faster.
void LowEndDisplay::analyse()
{
    // A rate of zero would put every bin at 0 Hz; the last one stays instead.
    const double rate = feed.sampleRate.load();
    if (rate > 0.0)
        binHz = (float) (rate / fftSize);

    // The whole ring, oldest first, through its mask: a torn frame is accepted.
    feed.outputScope.copyLatest (scopeLeft.data(), scopeRight.data(), fftSize);

    // The transform works in place and needs twice its length as working room, so what the last
    // call left in both halves is cleared first.
    std::fill (fftData.begin(), fftData.end(), 0.0f);
    // The spectrum is that of the mono sum: bass in opposite phase on the two sides cancels here
    // and shows only in the correlation.
    for (size_t i = 0; i < (size_t) fftSize; ++i)
        fftData[i] = (scopeLeft[i] + scopeRight[i]) * 0.5f * window[i];
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    double subEnergy = 0.0, bassEnergy = 0.0;
    for (int k = 1; k < bins; ++k)
    {
        // Scaled so that a sine centred on a bin reads its own amplitude.
        const float magnitude = fftData[(size_t) k] * 4.0f / (float) fftSize;
        const float target = magnitude > 0.0f ? std::max (20.0f * std::log10 (magnitude), floorDb) : floorDb;
        auto& held = levels[(size_t) k];
        // Rises at once and falls by a fifth of the remaining distance: from -20 dB towards -120
        // dB it goes to -40, then to -56.
        if (held < target)
            held = target;
        else
            held += (target - held) * 0.2f;

        const float hz = (float) k * binHz;
        const double energy = (double) magnitude * magnitude;
        if (hz >= 20.0f && hz < 60.0f)
            subEnergy += energy;
        else if (hz >= 60.0f && hz < 250.0f)
            bassEnergy += energy;
    }
    // The small constant holds silence at -120 dB; minus infinity would get into the smoothed
    // value and never leave it again.
    subDb += ((float) (10.0 * std::log10 (subEnergy + 1.0e-12)) - subDb) * 0.2f;
    bassDb += ((float) (10.0 * std::log10 (bassEnergy + 1.0e-12)) - bassDb) * 0.2f;

    findKick();
    measureMono (scopeLeft.data(), scopeRight.data());

    punch = std::max (punch * 0.85f, feed.lowEndActivity.take());
}

void LowEndDisplay::findKick()
{
    // From bin 1 at least, and short of the last, so that both neighbours always exist: at a
    // very high rate 30 Hz lies inside bin 0.
    const int lo = std::max (1, SpectrumAnalyzer::binAt (30.0f / binHz, 0, bins));
    const int hi = std::min (bins - 2, SpectrumAnalyzer::binAt (100.0f / binHz, 0, bins));
    int best = 0;
    for (int k = lo; k <= hi; ++k)
    {
        const float level = levels[(size_t) k];
        // A peak is no lower than either neighbour, so the slope of something louder just outside
        // the range does not count as a kick. Bin 0 is never a candidate, which lets best == 0
        // mean that nothing was found.
        const bool peak = level > -80.0f && level >= levels[(size_t) k - 1] && level >= levels[(size_t) k + 1];
        // Strictly higher: on a tie the lower bin stays.
        if (peak && (best == 0 || level > levels[(size_t) best]))
            best = k;
    }

    // No candidate drops the kick at once rather than gliding it towards 0 Hz.
    if (best < 1)
    {
        kickHz = 0.0f;
        return;
    }

    // A parabola through the peak and its neighbours places it between bins, which at 48 kHz lie
    // 2.93 Hz apart, more than a semitone at 40 Hz. Levels of -30, -20 and -24 dB give an offset
    // of 0.5 * -6 / -14 = 0.21 towards the louder neighbour; at bin 17 that reads 50.4 Hz instead
    // of 49.8.
    const float a = levels[(size_t) best - 1], c = levels[(size_t) best], d = levels[(size_t) best + 1];
    const float den = a - 2.0f * c + d;
    const float offset = std::abs (den) > 1.0e-6f ? std::clamp (0.5f * (a - d) / den, -0.5f, 0.5f) : 0.0f;
    const float hz = ((float) best + offset) * binHz;
    // The first reading after a gap is taken as it is; later ones move 30 % of the way, so 50 Hz
    // with a new reading of 60 becomes 53.
    kickHz = kickHz > 0.0f ? kickHz + (hz - kickHz) * 0.3f : hz;
}

// Correlates what the two channels hold below 150 Hz: 1 for identical sides, around 0 for
// unrelated ones, -1 for opposite phase. Both arrays must hold fftSize samples.
void LowEndDisplay::measureMono (const float* left, const float* right)
{
    // Taken back from binHz rather than from the feed, so the last usable rate also applies here
    // while the feed reports zero.
    const double rate = (double) binHz * fftSize;
    // The filters are local and start anew on each call, because one copy of the ring need not
    // follow on from the last. Their first 2048 samples are therefore filtered but kept out of the
    // sums.
    BiquadSection filters[4]; // two in series per channel
    for (auto& filter : filters)
        filter.coeffs.makeButterworth (false, rate, std::min (0.49 * rate, 150.0));

    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;
    for (int i = 0; i < fftSize; ++i)
    {
        const float l = filters[1].process (filters[0].process (left[i]));
        const float r = filters[3].process (filters[2].process (right[i]));
        if (i < warmUp)
            continue;
        sumLR += (double) (l * r);
        sumLL += (double) (l * l);
        sumRR += (double) (r * r);
    }

    // A silent side reads as mono: nothing there can cancel.
    const double r = sumLL > 1.0e-9 && sumRR > 1.0e-9 ? sumLR / std::sqrt (sumLL * sumRR) : 1.0;
    correlation += ((float) r - correlation) * 0.25f;
    hasLow = sumLL > 1.0e-7;
}

// 55 Hz is three octaves below 440, so the note is 69 - 36 = 33: pitch class 9, octave 33 / 12 - 1
// = 1. The logarithm needs a frequency above zero, which keyText() ensures through hasKick().
juce::String LowEndDisplay::noteName (float hz)
{
    const auto note = std::lround (12.0 * std::log2 ((double) hz / 440.0) + 69.0);
    const int pitchClass = (int) (((note % 12) + 12) % 12);
    return qv::BrennLink::keyName (pitchClass) + juce::String (note / 12 - 1);
}

juce::String LowEndDisplay::kickText() const { return hasKick() ? juce::String (kickHz, 1) + " Hz" : juce::String ("--"); }

juce::String LowEndDisplay::keyText() const { return hasKick() ? "Key of kick: " + noteName (kickHz) : juce::String(); }

// Turns the difference in dB back into a share of the power: equal levels give 0.5, and a sub 10
// dB above the bass gives 1 / 1.1 = 0.91.
float LowEndDisplay::subShare() const { return hasLow ? 1.0f / (1.0f + std::pow (10.0f, (bassDb - subDb) / 10.0f)) : 0.0f; }

juce::String LowEndDisplay::energyText() const
{
    if (! hasLow)
        return "--";
    const float share = subShare();
    return "Sub " + juce::String (std::lround (100.0f * share)) + "%  /  bass " + juce::String (std::lround (100.0f * (1.0f - share))) + "%";
}

// verdictColour() repeats these limits, and the two must change together or the text and its
// colour disagree. Exactly 0.9 and exactly 0.7 fall to the middle verdict.
juce::String LowEndDisplay::verdictText() const
{
    if (! hasLow)
        return "--";
    if (correlation > 0.9f)
        return "Mono-safe for club subs";
    if (correlation < 0.7f)
        return "Wide bass: will cancel in mono";
    return "Some stereo in the lows";
}

juce::Colour LowEndDisplay::verdictColour() const
{
    if (correlation > 0.9f)
        return theme::accent;
    if (correlation < 0.7f)
        return theme::hot;
    return theme::warn;
}

juce::String LowEndDisplay::punchText() const { return juce::String (punch, 1) + " dB"; }

// Takes off the column's 220 px and a margin of 10 px at each side: a component 800 px wide gets a
// plot from 10 to 570. A small component gives a size of zero, never a negative one, so code that
// divides by the width has to test it first.
LowEndDisplay::Plot LowEndDisplay::plot() const
{
    Plot area;
    area.width = (float) std::max (0, std::max (0, getWidth() - columnWidth) - 20);
    area.height = (float) std::max (0, getHeight() - 16);
    return area;
}

// Logarithmic: 100 Hz lies halfway between 20 and 500 Hz, at 10 + 280 = 290 on a plot 560 px wide.
// The lower limit on hz keeps the logarithm finite; frequencies beyond the range land outside the
// plot.
float LowEndDisplay::xFor (float hz, const Plot& area) const
{
    return area.left + area.width * std::log (std::max (hz, 1.0e-3f) / lowestHz) / logRange;
}

float LowEndDisplay::crossoverHz() const
{
    return freqParam != nullptr ? freqParam->convertFrom0to1 (freqParam->getValue()) : 120.0f;
}

void LowEndDisplay::mouseMove (const juce::MouseEvent& e)
{
    const bool near = std::abs (e.position.x - xFor (crossoverHz(), plot())) < 8.0f;
    if (near != hover)
    {
        hover = near;
        repaint();
    }
    setMouseCursor (near ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void LowEndDisplay::mouseDown (const juce::MouseEvent&)
{
    if (! hover)
        return;

    dragging = true;
    // A press whose release never came still holds its gesture.
    if (gestureParam != nullptr)
        gestureParam->endChangeGesture();
    // Kept apart from freqParam so that a pointer other than null means an open gesture, which the
    // release, the next press or the destructor then has to end.
    gestureParam = freqParam;
    if (gestureParam != nullptr)
        gestureParam->beginChangeGesture();
}

void LowEndDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto area = plot();
    if (gestureParam != nullptr && area.width > 0.0f)
    {
        // The inverse of xFor(): x = 290 on a plot 560 px wide gives 20 * 25^0.5 = 100 Hz. The
        // result is then held to 60 to 250 Hz, so the line stops before the pointer reaches either
        // edge of the plot.
        const float hz = lowestHz * std::pow (highestHz / lowestHz, (e.position.x - area.left) / area.width);
        gestureParam->setValueNotifyingHost (gestureParam->convertTo0to1 (juce::jlimit (60.0f, 250.0f, hz)));
    }
    repaint();
}

void LowEndDisplay::mouseUp (const juce::MouseEvent&)
{
    if (dragging && gestureParam != nullptr)
    {
        gestureParam->endChangeGesture();
        gestureParam = nullptr;
    }
    dragging = false;
}

void LowEndDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    FrameCache::paintUnderlay (*this, 0, [&] { qv::hw::drawPocket (g, getLocalBounds().toFloat()); });
    paintPlot (g, plot());
    paintColumn (g);
}

void LowEndDisplay::paintPlot (juce::Graphics& g, const Plot& area) const
{
    const float bottom = area.bottom();
    auto x = [this, &area] (float hz) { return xFor (hz, area); };
    static constexpr int gridHz[] { 20, 30, 40, 50, 60, 80, 100, 150, 200, 300, 400, 500 };

    if (area.height > 0.0f)
    {
        g.setColour (theme::outline.withAlpha ((juce::uint8) 0x99));
        for (const int hz : gridHz)
            g.fillRect ((float) std::lround (x ((float) hz)), area.top, 1.0f, area.height);
    }

    const float x50 = x (50.0f), x62 = x (62.0f);
    g.setColour (theme::warn.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (x50, area.top, x62 - x50, area.height);

    const auto colour = theme::moduleColours[module::lowEnd];
    if (area.width > 0.0f)
    {
        const float right = area.left + area.width;
        juce::Path spectrum;
        spectrum.startNewSubPath (area.left, bottom);
        for (int n = 0;; ++n)
        {
            const float px = area.left + 1.5f * (float) n;
            if (px > right)
                break;
            // Counted in fractional bins: 20 Hz at 48 kHz is 6.83. The index goes no higher than
            // bins - 2 because the interpolation also reads the bin above it.
            const float position = lowestHz * std::pow (highestHz / lowestHz, (px - area.left) / area.width) / binHz;
            const int i = SpectrumAnalyzer::binAt (position, 1, bins - 2);
            const float t = std::clamp (position - (float) i, 0.0f, 1.0f);
            const float level = levels[(size_t) i] + (levels[(size_t) i + 1] - levels[(size_t) i]) * t;
            const float y = bottom - (level - bottomDb) / (topDb - bottomDb) * area.height;
            spectrum.lineTo (px, std::clamp (y, area.top, bottom));
        }
        spectrum.lineTo (right, bottom);
        spectrum.closeSubPath();
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        g.fillPath (spectrum);
        g.setColour (colour);
        g.strokePath (spectrum, juce::PathStrokeType (1.4f));
    }

    const float crossover = crossoverHz();
    const float lineX = x (crossover);
    const auto lineColour = hover || dragging ? theme::text : colour.brighter (0.3f);
    g.setColour (lineColour);
    g.fillRect (lineX - 1.0f, area.top, 2.0f, area.height);

    if (hasKick())
    {
        const float kickX = x (kickHz);
        if (std::abs (bottom - 44.0f) >= 0.1f)
        {
            // One path of all the dashes, filled once: dash by dash costs a fill each.
            static constexpr float dashes[] { 3.0f, 3.0f };
            juce::Path line, dashed;
            line.startNewSubPath (kickX, 44.0f);
            line.lineTo (kickX, bottom);
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, line, dashes, 2);
            g.setColour (theme::text);
            g.fillPath (dashed);
        }
    }

    // The labels last, over the spectrum and the lines.
    g.setFont (theme::font (10.5f, false));
    for (const int hz : gridHz)
    {
        const float at = x ((float) hz);
        drawPlotLabel (g, juce::String (hz), juce::Rectangle<float> (at - 15.0f, bottom - 14.0f, 30.0f, 12.0f), juce::Justification::centred,
                       theme::textDim);
    }

    g.setFont (theme::font (10.5f, true));
    drawPlotLabel (g, "TYPICAL TECHNO KICK", juce::Rectangle<float> (x50 - 50.0f, 10.0f, x62 - x50 + 100.0f, 12.0f),
                   juce::Justification::centred, theme::onLight (theme::warn));
    drawPlotLabel (g, "SUB", juce::Rectangle<float> (x (20.0f), bottom - 30.0f, x (60.0f) - x (20.0f), 12.0f), juce::Justification::centred,
                   theme::textDim);
    drawPlotLabel (g, "BASS / KICK BODY", juce::Rectangle<float> (x (60.0f), bottom - 30.0f, x (250.0f) - x (60.0f), 12.0f),
                   juce::Justification::centred, theme::textDim);

    g.setFont (theme::font (11.0f, true));
    drawPlotLabel (g, "Low End below " + juce::String (std::lround (crossover)) + " Hz",
                   juce::Rectangle<float> (lineX + 4.0f, 26.0f, 160.0f, 14.0f), juce::Justification::topLeft,
                   hover || dragging ? theme::text : theme::onLight (lineColour));
}

// Each text() and bar() cuts its row off the top of the same rectangle, so the order of the calls
// is the layout and a changed height moves everything below it.
void LowEndDisplay::paintColumn (juce::Graphics& g) const
{
    const int w = getWidth();
    const int columnLeft = w - std::min (w, columnWidth) + 10;
    auto column = juce::Rectangle<float> ((float) columnLeft, 8.0f, (float) std::max (0, std::min (w, columnWidth) - 20),
                                          (float) std::max (0, getHeight() - 16));

    auto text = [&g, &column] (float height, const juce::String& content, juce::Colour colour, float size, bool bold) {
        g.setColour (colour);
        g.setFont (theme::font (size, bold));
        g.drawText (content, column.removeFromTop (height), juce::Justification::centredLeft, true);
    };
    auto bar = [&g, &column] (float fraction, juce::Colour colour) {
        const auto row = column.removeFromTop (14.0f);
        g.setColour (theme::panelHi);
        g.fillRoundedRectangle (row, 3.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (row.withWidth (std::max (0.0f, row.getWidth() * fraction)), 3.0f);
    };

    text (16.0f, "KICK FUNDAMENTAL", theme::textDim, 11.0f, true);
    text (30.0f, kickText(), theme::text, 24.0f, true);
    text (18.0f, keyText(), theme::onLight (theme::warn), 12.0f, true);
    column.removeFromTop (10.0f);

    text (16.0f, "SUB vs BASS ENERGY", theme::textDim, 11.0f, true);
    bar (subShare(), theme::moduleColours[module::lowEnd]);
    text (18.0f, energyText(), theme::text, 11.0f, false);
    column.removeFromTop (8.0f);

    const auto verdict = verdictColour();
    text (16.0f, "LOW END MONO (<150 Hz)", theme::textDim, 11.0f, true);
    bar (std::clamp ((correlation + 1.0f) / 2.0f, 0.0f, 1.0f), verdict);
    text (18.0f, verdictText(), theme::onLight (verdict), 11.5f, true);
    column.removeFromTop (8.0f);

    text (16.0f, "PUNCH SHAPER ACTIVITY", theme::textDim, 11.0f, true);
    text (20.0f, punchText(), theme::text, 14.0f, true);
}
} // namespace xelo
