#include "editor/LevelMeter.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
float toDb (float linear) { return linear > 0.0f ? std::max (20.0f * std::log10 (linear), LevelMeter::floorDb) : LevelMeter::floorDb; }

// 0 at -60 dB, 1 at full scale.
float barFraction (float db) { return std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f); }

// A peak arrives as a float: at the threshold its decibel value can lie a millionth of a dB to
// either side, which must not light a reading of -0.1 dB. Far below the 0.1 dB shown.
constexpr float roundingDb = 1.0e-4f;

bool isHot (float db) { return db > -0.1f + roundingDb; }
} // namespace

LevelMeter::LevelMeter (const juce::String& caption) : label (caption) {}

void LevelMeter::setLevels (float left, float right)
{
    const float db[2] { toDb (left), toDb (right) };
    for (int c = 0; c < 2; ++c)
    {
        if (level[c] < db[c])
            level[c] = db[c];
        else
            level[c] -= 1.2f;

        if (db[c] >= peak[c])
        {
            peak[c] = db[c];
            holdTicks[c] = holdLength;
        }
        else
        {
            // Held at -1 while falling, so that a meter left running for years never wraps.
            if (holdTicks[c] <= 1)
                peak[c] -= 1.5f;
            holdTicks[c] = std::max (holdTicks[c] - 1, -1);
        }
    }
    maxPeak = std::max ({ maxPeak, db[0], db[1] });
    repaint();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    maxPeak = floorDb;
    repaint();
}

juce::String LevelMeter::maxPeakText() const { return maxPeak <= -99.0f ? juce::String ("-inf") : juce::String (maxPeak, 1); }

void LevelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int captionHeight = std::min (h, 16);
    const int numberHeight = std::min (h - captionHeight, 18);
    const auto top = (float) (captionHeight + 2);
    const auto barsHeight = (float) std::max (h - captionHeight - numberHeight - 4, 0);
    const float barWidth = std::max ((float) std::max (w - 8, 0) - 4.0f, 0.0f) / 2.0f;
    const float xs[2] { 4.0f, barWidth + 8.0f };

    // The caption, the number and the two bars lie apart, so the fixed parts go first.
    FrameCache::paintUnderlay (*this, 0, [&] {
        g.setColour (theme::textDim);
        g.setFont (theme::font (11.0f, true));
        g.drawText (label, 0, 0, w, captionHeight, juce::Justification::centred, true);

        g.setColour (theme::panelHi);
        for (const float x : xs)
            g.fillRoundedRectangle ({ x, top, barWidth, barsHeight }, 2.0f);
    });

    g.setColour (theme::onLight (isHot (maxPeak) ? theme::hot : theme::text));
    g.setFont (theme::font (12.0f, true));
    g.drawText (maxPeakText(), 0, h - numberHeight, w, numberHeight,
                juce::Justification::centred, true);

    const juce::ColourGradient gradient (theme::hot, 0.0f, top, theme::accent, 0.0f, top + barsHeight, false);
    for (int c = 0; c < 2; ++c)
    {
        const juce::Rectangle<float> bar (xs[c], top, barWidth, barsHeight);
        g.setGradientFill (gradient);
        g.fillRect (bar.withTop (bar.getBottom() - barFraction (level[c]) * barsHeight));

        g.setColour (isHot (peak[c]) ? theme::hot : theme::text);
        g.fillRect (xs[c], bar.getBottom() - barFraction (peak[c]) * barsHeight, barWidth, 1.5f);
    }
}
} // namespace xelo
