/*
 * Builds the plug-in's whole parameter set: identifiers, display names, ranges, defaults and the
 * functions that turn values into text. Small range helpers decide how a control's travel maps to
 * its values, and three local lambdas wrap each description in a JUCE float, switch or choice
 * parameter and append it to one layout. The calls run top to bottom, module by module, so the
 * order of the statements is the order of the parameters. The finished layout goes to the caller
 * and takes ownership of the parameters with it.
 */
#include "params/ParameterLayout.h"

#include "params/ParameterIds.h"
#include "params/ValueText.h"

#include <cmath>

namespace xelo
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;
using TextFunction = juce::String (*) (float, int);

// Spreads the values evenly over the travel and snaps them to the interval, given in the
// parameter's own unit. Hosts automate the normalised position from 0 to 1, so changing the ends
// later gives recorded automation other values: 0.75 means 12 dB on -24 to 24, but 6 dB on -12 to
// 12.
Range linear (float start, float end, float interval) { return Range (start, end, interval); }

// Puts the middle of the travel on the given value.
Range centred (float start, float end, float interval, float centre)
{
    // An interval of 0 leaves the range continuous. The skew comes from log (0.5) / log ((centre -
    // start) / (end - start)), so the centre must lie strictly between the ends. For the EQ's Q,
    // 0.1 to 18 with 1 in the middle, the proportion is 0.9 / 17.9 = 0.05 and the skew about 0.23,
    // which gives the values below 1 half of the travel.
    Range range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}

// Frequencies sit at the geometric mean of their ends in the middle of the travel.
Range frequency (float start, float end) { return centred (start, end, 0.0f, std::sqrt (start * end)); }
}

// Identifiers must be unique within the layout, because the value tree state finds parameters by
// them and saved sessions store them. The factory presets write values in the units used here, so
// a narrower range also limits what a preset can set.
Layout createParameterLayout()
{
    // Owns the parameters through unique pointers. The lambdas below capture it by reference, so
    // they can only be used while this function runs.
    Layout layout;

    // The text function gets the value and a maximum length, as JUCE's attribute expects. No
    // function for the opposite direction is passed, so typed text goes through JUCE's default
    // number parsing. The hint is the version hint that JUCE uses to keep Audio Unit parameters
    // stable when later ones are added.
    auto addFloat = [&layout] (const juce::String& identifier, int hint, const juce::String& name, Range range,
                               float defaultValue, TextFunction text)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { identifier, hint }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    };

    // A switch has the plain values 0 and 1, which is why presets write 0.0f or 1.0f for it.
    auto addSwitch = [&layout] (const juce::String& identifier, int hint, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { identifier, hint }, name,
                                                                defaultValue));
    };

    // The plain value of a choice is its index in the list, so the order of the names is part of
    // the saved state. Hosts see index / (count - 1), so even a name added at the end moves
    // existing automation: index 1 is 0.5 among three names, but 0.33 among four.
    auto addChoice = [&layout] (const juce::String& identifier, int hint, const juce::String& name,
                                const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { identifier, hint }, name,
                                                                  choices, defaultIndex));
    };

    addFloat (id::inputGain, 1, "Input Gain", linear (-24.0f, 24.0f, 0.1f), 0.0f, text::decibels);
    addFloat (id::outputGain, 1, "Output Gain", linear (-24.0f, 24.0f, 0.1f), 0.0f, text::decibels);

    // Of the module switches, the EQ and the maximizer default to on. The modules added further
    // down start switched off as well.
    addSwitch (id::eqOn, 1, "EQ On", true);
    addSwitch (id::dynOn, 1, "Dynamics On", false);
    addSwitch (id::excOn, 1, "Exciter On", false);
    addSwitch (id::imgOn, 1, "Imager On", false);
    addSwitch (id::maxOn, 1, "Maximizer On", true);
    addSwitch (id::leOn, 1, "Low End On", false);
    addSwitch (id::clipOn, 1, "Clipper On", false);

    // The middle of the travel is sqrt (60 * 250) = 122.5 Hz, so the default sits almost exactly
    // there.
    addFloat (id::leFreq, 1, "Low End Freq", frequency (60.0f, 250.0f), 120.0f, text::hertz);
    addFloat (id::lePunch, 1, "Low End Punch", linear (-100.0f, 100.0f, 0.1f), 0.0f, text::signedPercent);
    addFloat (id::leSustain, 1, "Low End Sustain", linear (-100.0f, 100.0f, 0.1f), 0.0f, text::signedPercent);
    addFloat (id::leSub, 1, "Low End Sub", linear (-6.0f, 6.0f, 0.01f), 0.0f, text::decibels);
    addFloat (id::leHarm, 1, "Low End Harmonics", linear (0.0f, 100.0f, 0.1f), 0.0f, text::percent);
    addFloat (id::clipDrive, 1, "Clip Drive", linear (0.0f, 12.0f, 0.01f), 0.0f, text::decibels);
    addFloat (id::clipCeiling, 1, "Clip Ceiling", linear (-6.0f, 3.0f, 0.01f), 1.0f, text::decibels);
    addFloat (id::clipSoft, 1, "Clip Softness", linear (0.0f, 100.0f, 0.1f), 30.0f, text::percent);

    // The table and the identifier helper take the band from 0, while the displayed name counts
    // from 1: index 4 appears as "EQ 5". The table of defaults needs at least eight entries.
    for (int b = 0; b < 8; ++b)
    {
        const auto& defaults = eqDefaults[(size_t) b];
        const auto prefix = "EQ " + juce::String (b + 1) + " ";
        addSwitch (id::eq (b, "on"), 1, prefix + "On", defaults.on);
        addChoice (id::eq (b, "type"), 1, prefix + "Type", eqTypeNames, defaults.type);
        addChoice (id::eq (b, "chan"), 1, prefix + "Channel", eqChannelNames, 0);
        // Half of the travel covers 20 to 632 Hz, since sqrt (20 * 20000) is about 632.
        addFloat (id::eq (b, "freq"), 1, prefix + "Freq", frequency (20.0f, 20000.0f), defaults.freq, text::hertz);
        addFloat (id::eq (b, "gain"), 1, prefix + "Gain", linear (-18.0f, 18.0f, 0.01f), 0.0f, text::decibels);
        addFloat (id::eq (b, "q"), 1, prefix + "Q", centred (0.1f, 18.0f, 0.0f, 1.0f), defaults.q, text::q);
        // The three dynamic parameters stand next to their band but carry hint 2, unlike the
        // band's other parameters. Copying the hint from a neighbouring line would put them in the
        // wrong version group.
        addSwitch (id::eq (b, "dyn"), 2, prefix + "Dynamic", false);
        addFloat (id::eq (b, "thresh"), 2, prefix + "Dyn Threshold", linear (-70.0f, 0.0f, 0.1f), -30.0f,
                  text::decibels);
        addFloat (id::eq (b, "range"), 2, prefix + "Dyn Range", linear (-12.0f, 12.0f, 0.1f), -4.0f, text::decibels);
    }

    // The ranges of the two crossovers overlap from 500 to 2000 Hz, so they do not by themselves
    // fix which one is lower. The exciter, imager and transient crossovers use the same pair of
    // ranges.
    addFloat (id::dynX1, 1, "Dyn Crossover 1", frequency (40.0f, 2000.0f), 150.0f, text::hertz);
    addFloat (id::dynX2, 1, "Dyn Crossover 2", frequency (500.0f, 16000.0f), 4000.0f, text::hertz);
    addFloat (id::dynKnee, 1, "Dyn Knee", linear (0.0f, 24.0f, 0.1f), 6.0f, text::decibels);
    addFloat (id::dynMix, 1, "Dyn Mix", linear (0.0f, 100.0f, 1.0f), 100.0f, text::percent);

    for (int b = 0; b < 3; ++b)
    {
        const auto prefix = "Dyn " + juce::String (b + 1) + " ";
        addFloat (id::dyn (b, "thresh"), 1, prefix + "Threshold", linear (-60.0f, 0.0f, 0.1f), -18.0f,
                  text::decibels);
        // A ratio of 3 sits in the middle, so half of the travel serves 1 to 3 and the other half
        // 3 to 20.
        addFloat (id::dyn (b, "ratio"), 1, prefix + "Ratio", centred (1.0f, 20.0f, 0.1f, 3.0f), 2.0f, text::ratio);
        addFloat (id::dyn (b, "attack"), 1, prefix + "Attack", centred (0.1f, 200.0f, 0.1f, 15.0f), 20.0f,
                  text::milliseconds);
        addFloat (id::dyn (b, "release"), 1, prefix + "Release", centred (10.0f, 2000.0f, 1.0f, 200.0f), 150.0f,
                  text::milliseconds);
        addFloat (id::dyn (b, "gain"), 1, prefix + "Makeup", linear (-12.0f, 12.0f, 0.1f), 0.0f, text::decibels);
    }

    addFloat (id::excX1, 1, "Exc Crossover 1", frequency (40.0f, 2000.0f), 200.0f, text::hertz);
    addFloat (id::excX2, 1, "Exc Crossover 2", frequency (500.0f, 16000.0f), 5000.0f, text::hertz);
    addFloat (id::excMix, 1, "Exc Mix", linear (0.0f, 100.0f, 1.0f), 100.0f, text::percent);

    // Both arrays are indexed by band. Only the third band starts with an amount above 0; the
    // modes are indices into the exciter's list of mode names.
    const float exciterAmounts[3] { 0.0f, 0.0f, 20.0f };
    const int exciterModes[3] { 1, 2, 0 };
    for (int b = 0; b < 3; ++b)
    {
        const auto prefix = "Exc " + juce::String (b + 1) + " ";
        addFloat (id::exc (b, "amount"), 1, prefix + "Amount", linear (0.0f, 100.0f, 0.1f), exciterAmounts[b],
                  text::percent);
        addChoice (id::exc (b, "mode"), 1, prefix + "Mode", exciterModeNames, exciterModes[b]);
    }

    addFloat (id::imgX1, 1, "Img Crossover 1", frequency (40.0f, 2000.0f), 200.0f, text::hertz);
    addFloat (id::imgX2, 1, "Img Crossover 2", frequency (500.0f, 16000.0f), 5000.0f, text::hertz);
    // These identifiers are assembled here as img1_width to img3_width. The presets spell the
    // second and third out as literals, so a rename has to change both places.
    for (int b = 0; b < 3; ++b)
        addFloat ("img" + juce::String (b + 1) + "_width", 1, "Img " + juce::String (b + 1) + " Width",
                  linear (-100.0f, 100.0f, 0.1f), 0.0f, text::percent);
    addSwitch (id::imgMonoOn, 1, "Mono Bass On", false);
    addFloat (id::imgMonoFreq, 1, "Mono Bass Freq", frequency (40.0f, 400.0f), 120.0f, text::hertz);

    // The presets derive thresholds from 0 down to -20 dB, which this range has to keep covering.
    addFloat (id::maxThreshold, 1, "Max Threshold", linear (-24.0f, 0.0f, 0.1f), 0.0f, text::decibels);
    addFloat (id::maxCeiling, 1, "Max Ceiling", linear (-6.0f, 0.0f, 0.01f), -1.0f, text::decibels);
    addFloat (id::maxRelease, 1, "Max Release", centred (1.0f, 1000.0f, 0.1f, 100.0f), 100.0f, text::milliseconds);
    addChoice (id::maxMode, 1, "Max Mode", maximizerModeNames, 0);
    addSwitch (id::maxTruePeak, 1, "True Peak", true);

    addSwitch (id::ditherOn, 1, "Dither On", false);
    addChoice (id::ditherBits, 1, "Dither Bits", ditherBitNames, 0);

    // Everything from here on came later and carries version hint 2.
    addChoice (id::ditherShape, 2, "Dither Shape", ditherShapeNames, 0);

    addChoice (id::leChan, 2, "Low End Channel", channelModeNames, 0);
    addChoice (id::dynChan, 2, "Dyn Channel", channelModeNames, 0);
    addChoice (id::excChan, 2, "Exc Channel", channelModeNames, 0);
    addChoice (id::clipChan, 2, "Clip Channel", channelModeNames, 0);
    addFloat (id::maxLink, 2, "Max Stereo Link", linear (0.0f, 100.0f, 1.0f), 100.0f, text::percent);
    addChoice (id::maxQuality, 2, "Max True Peak Quality", truePeakQualityNames, 0);

    addSwitch (id::matchOn, 2, "Match EQ On", false);
    addFloat (id::matchAmount, 2, "Match Amount", linear (0.0f, 100.0f, 1.0f), 70.0f, text::percent);
    addFloat (id::matchSmooth, 2, "Match Smoothing", linear (0.0f, 100.0f, 1.0f), 50.0f, text::percent);
    addChoice (id::matchChan, 2, "Match Channel", channelModeNames, 0);

    addSwitch (id::resOn, 2, "Resonance On", false);
    addFloat (id::resAmount, 2, "Resonance Amount", linear (0.0f, 100.0f, 0.1f), 50.0f, text::percent);
    addFloat (id::resSens, 2, "Resonance Sensitivity", linear (0.0f, 100.0f, 0.1f), 50.0f, text::percent);
    addFloat (id::resFocus, 2, "Resonance Focus", linear (0.0f, 100.0f, 0.1f), 50.0f, text::percent);
    addFloat (id::resSpeed, 2, "Resonance Speed", linear (0.0f, 100.0f, 0.1f), 50.0f, text::percent);
    // Both ends share one full range, so the defaults alone set the span of 200 to 12000 Hz.
    addFloat (id::resLo, 2, "Resonance From", frequency (20.0f, 20000.0f), 200.0f, text::hertz);
    addFloat (id::resHi, 2, "Resonance To", frequency (20.0f, 20000.0f), 12000.0f, text::hertz);
    addChoice (id::resChan, 2, "Resonance Channel", channelModeNames, 0);

    addSwitch (id::trOn, 2, "Transients On", false);
    addFloat (id::trX1, 2, "Transients Crossover 1", frequency (40.0f, 2000.0f), 150.0f, text::hertz);
    addFloat (id::trX2, 2, "Transients Crossover 2", frequency (500.0f, 16000.0f), 4000.0f, text::hertz);
    addChoice (id::trChan, 2, "Transients Channel", channelModeNames, 0);
    for (int b = 0; b < 3; ++b)
    {
        const auto prefix = "Transients " + juce::String (b + 1) + " ";
        addFloat (id::tr (b, "attack"), 2, prefix + "Attack", linear (-100.0f, 100.0f, 0.1f), 0.0f,
                  text::signedPercent);
        addFloat (id::tr (b, "sustain"), 2, prefix + "Sustain", linear (-100.0f, 100.0f, 0.1f), 0.0f,
                  text::signedPercent);
    }

    addSwitch (id::tapeOn, 2, "Tape On", false);
    addFloat (id::tapeDrive, 2, "Tape Drive", linear (0.0f, 100.0f, 0.1f), 30.0f, text::percent);
    // The default is index 1, the second name in the list.
    addChoice (id::tapeSpeed, 2, "Tape Speed", tapeSpeedNames, 1);
    addFloat (id::tapeBump, 2, "Tape Low Bump", linear (0.0f, 100.0f, 0.1f), 40.0f, text::percent);
    addFloat (id::tapeHigh, 2, "Tape High Softening", linear (0.0f, 100.0f, 0.1f), 40.0f, text::percent);
    addFloat (id::tapeMix, 2, "Tape Mix", linear (0.0f, 100.0f, 1.0f), 100.0f, text::percent);
    addChoice (id::tapeChan, 2, "Tape Channel", channelModeNames, 0);

    addSwitch (id::vcOn, 2, "Vintage Comp On", false);
    addChoice (id::vcMode, 2, "Vintage Comp Model", vintageModeNames, 0);
    addFloat (id::vcThresh, 2, "Vintage Comp Threshold", linear (-50.0f, 0.0f, 0.1f), -18.0f, text::decibels);
    // The lowest ratio is 1.2, so this compressor cannot be set to 1:1 through its ratio.
    addFloat (id::vcRatio, 2, "Vintage Comp Ratio", centred (1.2f, 10.0f, 0.1f, 3.0f), 2.0f, text::ratio);
    addFloat (id::vcAttack, 2, "Vintage Comp Attack", centred (0.3f, 100.0f, 0.1f, 10.0f), 10.0f,
              text::milliseconds);
    addFloat (id::vcRelease, 2, "Vintage Comp Release", centred (50.0f, 2000.0f, 1.0f, 300.0f), 300.0f,
              text::milliseconds);
    addFloat (id::vcMakeup, 2, "Vintage Comp Makeup", linear (-6.0f, 12.0f, 0.1f), 0.0f, text::decibels);
    addFloat (id::vcMix, 2, "Vintage Comp Mix", linear (0.0f, 100.0f, 1.0f), 100.0f, text::percent);
    addFloat (id::vcHpf, 2, "Vintage Comp Sidechain HP", frequency (20.0f, 300.0f), 90.0f, text::hertz);
    addChoice (id::vcChan, 2, "Vintage Comp Channel", channelModeNames, 0);

    // The layout can be moved but not copied, so it has to be returned as the plain local
    // variable.
    return layout;
}
}
