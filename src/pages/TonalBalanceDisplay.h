#pragma once

#include "assistant/OctaveLevels.h"
#include "processor/DisplayFeed.h"
#include "processor/meters/BandAnalyzer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace xelo
{
class XeloMasterProcessor;

// Centres of the ten octaves that the target profiles' curves give, in Hz.
inline constexpr float octaveCentres[bands::octaveCount] { 31.5f, 63.0f, 125.0f, 250.0f, 500.0f,
                                                           1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };

// How a region's deviation from the target reads in the side panel: "in range" within 3 dB.
struct BalanceVerdict
{
    juce::String text;
    juce::Colour colour;
};
BalanceVerdict balanceVerdict (float deviationDb);

// The master's octave balance against the chosen target's curve, with the overall level
// difference taken out: a curve with a dot per octave over a ±3 dB band, and a side panel
// that names six regions with their deviation in words.
class TonalBalanceDisplay : public juce::Component
{
public:
    static constexpr float toleranceDb = 3.0f;
    static constexpr float quietLufs = -55.0f; // below this the last measurement stays
    static constexpr int ticksPerMeasurement = 3;
    // The curve and its dots keep clear of the caption along the plot's top and of the
    // frequency labels along its bottom: the range of levels spans the rest.
    static constexpr float captionRow = 26.0f, labelRow = 22.0f;

    explicit TonalBalanceDisplay (XeloMasterProcessor& processor);

    // One editor tick: every third one measures the newest output frames, unless the output
    // is too quiet to say anything, and repaints.
    void update();

    // Per octave, master minus target once both are centred on their 250 Hz to 2 kHz mean;
    // all zero before the first measurement.
    bands::OctaveLevels deviations() const;

    void paint (juce::Graphics& g) override;

    int targetIndex = 0; // a profile row, or one past the last for the captured reference
    juce::String targetName;
    XeloMasterProcessor& processor; // the captured reference's curve
    DisplayFeed& feed;
    bands::Analyzer analyzer;
    std::vector<float> left, right;
    double levels[bands::octaveCount] {}; // smoothed octave energies, linear power
    bool hasLevels = false;
    int tick = 0;

private:
    void measure();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonalBalanceDisplay)
};
} // namespace xelo
