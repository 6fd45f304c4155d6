/*
 * Shows the equaliser's bands as draggable nodes over the input and output spectra, with the
 * selected band's response and the sum of all bands. The parameters hold the settings: painting
 * and the mouse handlers read them afresh, so changes from elsewhere need no copying. A press
 * opens gestures, a drag writes through them, and the release, the next press or the destructor
 * closes them. Each paint reads all bands once and hands that snapshot to both curves and nodes,
 * so a node cannot disagree with its curve.
 */
#include "pages/EqDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"
#include "pages/PlotLabel.h"
#include "processor/dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// The value in its own unit, such as hertz or dB, or the fallback when the parameter is missing.
float realValue (const juce::RangedAudioParameter* parameter, float fallback)
{
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : fallback;
}

// Opens no gesture itself: callers need one open around it, as dragging and the wheel do.
void setRealValue (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// Cuts and notches have no gain: their nodes sit on the middle line and move sideways only.
bool hasGain (int type)
{
    return type == (int) EqType::bell || type == (int) EqType::lowShelf || type == (int) EqType::highShelf;
}

// A cut runs two sections in series, so its response counts twice.
bool isCut (int type) { return type == (int) EqType::lowCut || type == (int) EqType::highCut; }

constexpr int levelLines[] { -12, -6, 0, 6, 12 };

// 0 dB lies in the middle, rangeDb at the top and -rangeDb at the bottom. In an area from 0 to
// 200, 0 dB gives 200 - 0.5 * 200 = 100. Levels beyond the range fall outside the area, so callers
// limit them where that matters.
float yForDb (float db, juce::Rectangle<float> area)
{
    return area.getBottom() - (db + EqDisplay::rangeDb) / (2.0f * EqDisplay::rangeDb) * area.getHeight();
}

// Guards the divisions by the plot's size when the pointer is converted to values.
bool hasArea (juce::Rectangle<float> area) { return area.getWidth() > 0.0f && area.getHeight() > 0.0f; }

// One band designed for one paint, evaluated at every point of the curves.
struct BandCurve
{
    BiquadCoeffs coeffs;
    bool on = false;
    bool doubled = false;

    // The rate must be the one the coefficients were designed for, or the curve shifts along the
    // frequency axis.
    double levelAt (double hz, double rate) const
    {
        // A band that is off adds 0 dB, so it drops out of the sum without a special case there.
        if (! on)
            return 0.0;
        const double db = coeffs.magnitudeDb (hz, rate);
        // Sections in series multiply their gains, which adds their decibels: where one section is
        // at -3 dB, the cut is at -6 dB.
        return doubled ? 2.0 * db : db;
    }
};
} // namespace

// Looked up once and kept, as painting reads them for each band. An identifier the tree does not
// know leaves a null pointer, which the readers and handlers check for.
EqDisplay::EqDisplay (juce::AudioProcessorValueTreeState& tree, DisplayFeed& f) : feed (f)
{
    for (int b = 0; b < bandCount; ++b)
    {
        auto& band = bandParameters[(size_t) b];
        band.on = tree.getParameter (id::eq (b, "on"));
        band.type = tree.getParameter (id::eq (b, "type"));
        band.chan = tree.getParameter (id::eq (b, "chan"));
        band.freq = tree.getParameter (id::eq (b, "freq"));
        band.gain = tree.getParameter (id::eq (b, "gain"));
        band.q = tree.getParameter (id::eq (b, "q"));
    }
    eqSwitch = tree.getParameter (id::eqOn);
}

// A drag cut short by closing the window must not leave its gesture open: the history would
// wait for it forever.
EqDisplay::~EqDisplay() { endDrag(); }

EqDisplay::BandSettings EqDisplay::readBand (int band) const
{
    // An index outside the bands returns these defaults, and a missing frequency, gain or Q keeps
    // its default too.
    BandSettings settings;
    if (! juce::isPositiveAndBelow (band, bandCount))
        return settings;

    const auto& parameters = bandParameters[(size_t) band];
    settings.on = realValue (parameters.on, 0.0f) > 0.5f;
    // Rounded, not cut off: a choice that comes back from the conversion as 1.9999 must give 2,
    // not 1.
    settings.type = (int) std::lround (realValue (parameters.type, 0.0f));
    settings.chan = (int) std::lround (realValue (parameters.chan, 0.0f));
    settings.freq = realValue (parameters.freq, settings.freq);
    settings.gain = realValue (parameters.gain, settings.gain);
    settings.q = realValue (parameters.q, settings.q);
    return settings;
}

juce::Rectangle<float> EqDisplay::plot() const { return axis::plotArea (getLocalBounds()); }

juce::Point<float> EqDisplay::nodePosition (const BandSettings& band, juce::Rectangle<float> area) const
{
    const float x = axis::xForFrequency (band.freq, area);
    const float y = hasGain (band.type) ? yForDb (band.gain, area) : area.getY() + area.getHeight() / 2.0f;
    return { x, y };
}

juce::Point<float> EqDisplay::nodePosition (int band) const { return nodePosition (readBand (band), plot()); }

int EqDisplay::hitTestNode (juce::Point<float> point) const
{
    const auto area = plot();
    if (! hasArea (area))
        return -1;

    int nearest = -1;
    // Starting at the grab distance makes it the limit: a node at exactly that distance is not
    // hit. Bands that are off are tested as well, or a double-click could not switch them on
    // again.
    float nearestDistance = grabDistance;
    for (int b = 0; b < bandCount; ++b)
    {
        // Strictly closer: on a tie the lower band keeps it.
        const float distance = nodePosition (readBand (b), area).getDistanceFrom (point);
        if (distance < nearestDistance)
        {
            nearest = b;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void EqDisplay::selectBand (int band)
{
    if (band == selected || ! juce::isPositiveAndBelow (band, bandCount))
        return;
    // Set before the callback, so a listener that reads the selection sees the new band, and one
    // that selects the same band again returns at the check above.
    selected = band;
    if (onBandSelected)
        onBandSelected (band);
    repaint();
}

void EqDisplay::endDrag()
{
    // Either pointer may be null, as a cut has no gain gesture. Clearing both makes repeated calls
    // harmless.
    for (auto* held : { &dragFreq, &dragGain })
    {
        if (*held != nullptr)
            (*held)->endChangeGesture();
        *held = nullptr;
    }
}

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int band = hitTestNode (e.position);
    if (band < 0)
        return;

    selectBand (band);

    // A press whose release never came (the pointer left the window) still holds its gesture.
    endDrag();
    const auto& parameters = bandParameters[(size_t) band];
    dragFreq = parameters.freq;
    if (dragFreq != nullptr)
        dragFreq->beginChangeGesture();
    // The type at the moment of the press decides for the whole drag. For cuts and notches the
    // gain pointer stays null, since endDrag() has just cleared it, and the drag then changes the
    // frequency alone.
    if (hasGain (readBand (band).type))
    {
        dragGain = parameters.gain;
        if (dragGain != nullptr)
            dragGain->beginChangeGesture();
    }
}

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto area = plot();
    // No frequency parameter held means that the press missed every node, so there is nothing to
    // move.
    if (dragFreq == nullptr || ! hasArea (area))
        return;

    // The node follows the pointer itself, with no offset from where it was grabbed.
    const float x = juce::jlimit (area.getX(), area.getRight(), e.position.x);
    setRealValue (*dragFreq, juce::jlimit (20.0f, 20000.0f, axis::frequencyForX (x, area)));

    if (dragGain != nullptr)
    {
        // The inverse of yForDb(): a pointer a quarter of the way up gives 0.25 * 2 - 1, or -0.5
        // times rangeDb. Outside the plot the result passes the range and is limited below.
        const float gain = (area.getBottom() - e.position.y) / area.getHeight() * (2.0f * rangeDb) - rangeDb;
        setRealValue (*dragGain, juce::jlimit (-rangeDb, rangeDb, gain));
    }
    repaint();
}

void EqDisplay::mouseUp (const juce::MouseEvent&) { endDrag(); }

void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int band = hitTestNode (e.position);
    if (band < 0)
        return;

    auto* on = bandParameters[(size_t) band].on;
    if (on == nullptr)
        return;
    // The switch gets a gesture of its own, so hosts see the double-click as one complete edit.
    on->beginChangeGesture();
    on->setValueNotifyingHost (on->getValue() > 0.5f ? 0.0f : 1.0f);
    on->endChangeGesture();
}

void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;

    const int hit = hitTestNode (e.position);
    // Over a node the wheel turns that band's Q without selecting it; elsewhere it turns the
    // selected band's.
    const int band = hit >= 0 ? hit : selected;
    if (! juce::isPositiveAndBelow (band, bandCount))
        return;
    auto* q = bandParameters[(size_t) band].q;
    if (q == nullptr)
        return;

    // A deltaY of 0.125 is one factor of 1.15: a Q of 1 goes to 1.15, and -0.125 takes it back.
    // Multiplying makes a turn feel alike at low and high Q, and opposite turns cancel out until a
    // limit is reached.
    const float turned = realValue (q, 1.0f) * std::pow (1.15f, 8.0f * wheel.deltaY);
    // Each wheel event opens and closes its own gesture, as the wheel has no release to end a
    // longer one.
    q->beginChangeGesture();
    setRealValue (*q, juce::jlimit (0.1f, 18.0f, turned));
    q->endChangeGesture();
}

void EqDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto area = plot();
    FrameCache::paintUnderlay (*this, 0, [&] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());
        axis::drawFrequencyGrid (g, area);
        paintLevelLines (g, area);
    });

    if (! hasArea (area))
        return;

    g.setColour (theme::textDim.withAlpha ((juce::uint8) 0x2e));
    g.fillPath (inputAnalyzer.createPath (area, -90.0f, 0.0f, true));
    g.setColour (theme::moduleColours[module::equalizer].withAlpha ((juce::uint8) 0x8c));
    g.strokePath (outputAnalyzer.createPath (area, -90.0f, 0.0f, false), juce::PathStrokeType (1.2f));

    std::array<BandSettings, bandCount> bands;
    // One reading for this paint, shared by the curves and the nodes.
    for (int b = 0; b < bandCount; ++b)
        bands[(size_t) b] = readBand (b);
    paintCurves (g, area, bands);
    // Over the spectra and the curves, under the nodes that the user drags.
    paintLevelLabels (g, area);
    axis::drawFrequencyLabels (g, area);
    paintNodes (g, area, bands);

    g.setFont (theme::font (11.0f, false));
    const juce::Rectangle<float> hint (14.0f, 12.0f, std::max (area.getWidth() - 12.0f, 0.0f),
                                       std::min (std::max (area.getHeight() - 12.0f, 0.0f), 14.0f));
    drawPlotLabel (g, "Drag nodes  |  wheel = Q  |  double-click = on/off", hint, juce::Justification::topLeft, theme::textDim);
}

void EqDisplay::paintLevelLines (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Needed here because the underlay is painted before paint() has checked the plot's size.
    if (! (area.getWidth() > 0.0f))
        return;
    for (const int db : levelLines)
    {
        g.setColour (db == 0 ? theme::outline : theme::outline.withAlpha ((juce::uint8) 0x73));
        // Rounded to a whole pixel so that the 1 px line is not smeared over two rows.
        g.fillRect (area.getX(), (float) std::lround (yForDb ((float) db, area)), area.getWidth(), 1.0f);
    }
}

void EqDisplay::paintLevelLabels (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // They end 20 px in from the right edge: a selected node at 20 kHz with its ring reaches 11.
    g.setFont (theme::font (10.5f, false));
    // The number brings its own minus; only the plus is added, and 0 stays bare.
    for (const int db : levelLines)
        drawPlotLabel (g, (db > 0 ? "+" : "") + juce::String (db),
                       juce::Rectangle<float> (area.getRight() - 44.0f, yForDb ((float) db, area) - 7.0f, 24.0f, 14.0f),
                       juce::Justification::centredRight, theme::textDim);
}

void EqDisplay::paintCurves (juce::Graphics& g, juce::Rectangle<float> area, const std::array<BandSettings, bandCount>& bands) const
{
    const double sampleRate = feed.sampleRate.load();
    // A rate of 0 cannot be designed for, so 44100 Hz is used until the feed holds one.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // Each band designed once for this paint; the points only evaluate them.
    std::array<BandCurve, bandCount> curves;
    for (size_t b = 0; b < curves.size(); ++b)
    {
        const auto& band = bands[b];
        // Bands that are off are designed as well, but levelAt() ignores their coefficients.
        curves[b].on = band.on;
        curves[b].doubled = isCut (band.type);
        curves[b].coeffs.make ((EqType) band.type, rate, band.freq, band.q, band.gain);
    }

    // Limited only when drawn, after the bands have been added, so a deep cut in one band counts
    // in full against another's boost.
    auto yForLevel = [area] (double db) { return yForDb ((float) std::clamp (db, (double) -curveLimitDb, (double) curveLimitDb), area); };

    if (juce::isPositiveAndBelow (selected, bandCount))
    {
        // If the selected band is off, this draws a flat line at 0 dB.
        const auto& curve = curves[(size_t) selected];
        juce::Path path;
        for (int n = 0;; ++n)
        {
            // Computed from n each time, not added up, so rounding errors do not grow along the
            // curve.
            const float x = area.getX() + 2.0f * (float) n;
            if (x > area.getRight())
                break;
            const float y = yForLevel (curve.levelAt (axis::frequencyForX (x, area), rate));
            if (n == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        g.setColour (theme::bandColours[(size_t) selected].withAlpha ((juce::uint8) 0x80));
        g.strokePath (path, juce::PathStrokeType (1.2f));
    }

    juce::Path sum;
    // Finer steps than the single curve's, 1.5 px instead of 2. The levels add in dB: +6 and -2
    // give +4. The channel setting is not looked at, so a band on M or S counts like any other.
    for (int n = 0;; ++n)
    {
        const float x = area.getX() + 1.5f * (float) n;
        if (x > area.getRight())
            break;
        const double hz = axis::frequencyForX (x, area);
        double level = 0.0;
        for (const auto& curve : curves)
            level += curve.levelAt (hz, rate);
        const float y = yForLevel (level);
        if (n == 0)
            sum.startNewSubPath (x, y);
        else
            sum.lineTo (x, y);
    }
    // Switching the equaliser off dims the sum but keeps its shape, so the settings remain
    // visible.
    const bool eqOn = realValue (eqSwitch, 1.0f) > 0.5f;
    g.setColour (eqOn ? theme::text : theme::textDim);
    g.strokePath (sum, juce::PathStrokeType (2.0f));
}

void EqDisplay::paintNodes (juce::Graphics& g, juce::Rectangle<float> area, const std::array<BandSettings, bandCount>& bands) const
{
    // Drawn in band order, so where nodes overlap the higher band lies on top.
    for (int b = 0; b < bandCount; ++b)
    {
        const auto& band = bands[(size_t) b];
        const auto colour = theme::bandColours[(size_t) b];
        const auto centre = nodePosition (band, area);
        const bool isSelected = b == selected;
        const float r = isSelected ? selectedNodeRadius : nodeRadius;

        // A band that is off is faded into the pocket, yet covers the curves behind its number.
        g.setColour (band.on ? colour : qv::hw::col::pocket.overlaidWith (colour.withAlpha ((juce::uint8) 0x4c)));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

        if (isSelected)
        {
            // The 1.5 px stroke is centred on this radius, which leaves a gap of 1.25 px around
            // the disc.
            const float ring = r + 2.0f;
            g.setColour (theme::text);
            g.drawEllipse (centre.x - ring, centre.y - ring, 2.0f * ring, 2.0f * ring, 1.5f);
        }

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
        g.setFont (theme::font (11.0f, true));
        g.drawText (juce::String (b + 1), juce::Rectangle<float> (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r),
                    juce::Justification::centred, false);

        // Other channel values get no letter, and neither does a band that is off. The letter's
        // box ends 3 px above the disc.
        if (band.on && (band.chan == 1 || band.chan == 2))
        {
            g.setColour (colour);
            g.setFont (theme::font (10.0f, true));
            g.drawText (band.chan == 1 ? "M" : "S", juce::Rectangle<float> (centre.x - 10.0f, centre.y - r - 15.0f, 20.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }
}
} // namespace xelo
