#include "editor/LoudnessPanel.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// The values arrive as floats: at a threshold they can lie a millionth of a dB to either side,
// which must not decide the colour of a reading shown as the threshold itself.
constexpr float roundingDb = 1.0e-4f;
} // namespace

void LoudnessPanel::mouseDown (const juce::MouseEvent&)
{
    if (onReset)
        onReset();
}

std::array<LoudnessPanel::Row, 5> LoudnessPanel::rows() const
{
    auto text = [] (float value, const char* unit) {
        return value <= -99.0f ? juce::String ("--") : juce::String (value, 1) + unit;
    };
    const float truePeakDb = truePeak > 0.0f ? std::max (20.0f * std::log10 (truePeak), -100.0f) : -100.0f;
    const float plr = integrated > -99.0f ? truePeakDb - integrated : -100.0f;
    return { {
        { "Integrated", text (integrated, ""), theme::accent, true },
        { "Short-term", text (shortTerm, ""), theme::text, false },
        { "Momentary", text (momentary, ""), theme::text, false },
        { "True peak", text (truePeakDb, " dBTP"), truePeakDb > -1.0f + roundingDb ? theme::warn : theme::text, false },
        // A low peak-to-loudness ratio means a master squashed flat.
        { "PLR (punch)", text (plr, " dB"), plr > -99.0f && plr < 7.0f - roundingDb ? theme::warn : theme::text, false },
    } };
}

void LoudnessPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto shown = rows();
    juce::Rectangle<int> area (8, 6, std::max (w - 16, 0), std::max (h - 12, 0));
    const auto title = area.removeFromTop (16);
    std::array<juce::Rectangle<int>, std::tuple_size_v<decltype (shown)>> rowAreas;
    for (size_t k = 0; k < shown.size(); ++k)
        rowAreas[k] = area.removeFromTop (shown[k].large ? 30 : 20);
    const auto footer = area.removeFromBottom (14);

    // Captions on the left and values on the right never meet, so the fixed parts go first.
    FrameCache::paintUnderlay (*this, 0, [&] {
        g.setColour (theme::panelHi);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

        g.setColour (theme::textDim);
        g.setFont (theme::font (11.0f, true));
        g.drawText ("OUTPUT LOUDNESS", title, juce::Justification::centredLeft, true);

        g.setFont (theme::font (11.5f, false));
        for (size_t k = 0; k < shown.size(); ++k)
            g.drawText (shown[k].caption, rowAreas[k], juce::Justification::centredLeft, true);

        g.setFont (theme::font (10.0f, false));
        g.drawText ("LUFS  |  click to reset", footer, juce::Justification::centred, true);
    });

    for (size_t k = 0; k < shown.size(); ++k)
    {
        // The large reading is bold enough to read at 3:1; the others need 4.5:1.
        g.setColour (theme::onLight (shown[k].colour, shown[k].large ? 3.0 : 4.5));
        g.setFont (theme::font (shown[k].large ? 22.0f : 14.0f, true));
        g.drawText (shown[k].value, rowAreas[k], juce::Justification::centredRight, true);
    }
}
} // namespace xelo
