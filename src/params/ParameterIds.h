/*
 * Holds the names and numbers that the plugin's parts agree on: parameter identifiers, the texts
 * of choice parameters, module numbers with their tables, and the starting values of the equalizer
 * bands. Identifiers that exist once are constants, while those of a band are put together from
 * its index by eq, dyn, exc and tr. names and powerParams are indexed by module number and must
 * follow the order of the constants, whereas defaultOrder holds module numbers as its values.
 * Everything is inline, so many source files can include the header and still share one object per
 * constant.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace xelo
{
// Parameter identifiers. They are also stored data: the state block names every
// parameter by these strings, so they never change.
namespace id
{
// Only the quoted text is stored, so a constant can be renamed in C++ without touching saved
// states.
inline const juce::String inputGain { "input_gain" };
inline const juce::String outputGain { "output_gain" };

inline const juce::String ditherOn { "dither_on" };
inline const juce::String ditherBits { "dither_bits" };
inline const juce::String ditherShape { "dither_shape" };

// The equalizer's only fixed identifier; its other ones are per band and come from eq.
inline const juce::String eqOn { "eq_on" };

inline const juce::String leOn { "le_on" };
inline const juce::String leFreq { "le_freq" };
inline const juce::String lePunch { "le_punch" };
inline const juce::String leSustain { "le_sustain" };
inline const juce::String leSub { "le_sub" };
inline const juce::String leHarm { "le_harm" };
inline const juce::String leChan { "le_chan" };

// These settings apply to all bands of the dynamics module at once; what belongs to a single band
// is named through dyn.
inline const juce::String dynOn { "dyn_on" };
inline const juce::String dynX1 { "dyn_xover1" };
inline const juce::String dynX2 { "dyn_xover2" };
inline const juce::String dynKnee { "dyn_knee" };
inline const juce::String dynMix { "dyn_mix" };
inline const juce::String dynChan { "dyn_chan" };

inline const juce::String excOn { "exc_on" };
inline const juce::String excX1 { "exc_xover1" };
inline const juce::String excX2 { "exc_xover2" };
inline const juce::String excMix { "exc_mix" };
inline const juce::String excChan { "exc_chan" };

// Unlike most modules, the imager has no channel identifier in this list, and neither has the
// maximizer.
inline const juce::String imgOn { "img_on" };
inline const juce::String imgX1 { "img_xover1" };
inline const juce::String imgX2 { "img_xover2" };
inline const juce::String imgMonoOn { "img_mono_on" };
inline const juce::String imgMonoFreq { "img_mono_freq" };

inline const juce::String clipOn { "clip_on" };
inline const juce::String clipDrive { "clip_drive" };
inline const juce::String clipCeiling { "clip_ceiling" };
inline const juce::String clipSoft { "clip_soft" };
inline const juce::String clipChan { "clip_chan" };

inline const juce::String maxOn { "max_on" };
inline const juce::String maxThreshold { "max_threshold" };
inline const juce::String maxCeiling { "max_ceiling" };
inline const juce::String maxRelease { "max_release" };
inline const juce::String maxMode { "max_mode" };
inline const juce::String maxTruePeak { "max_truepeak" };
inline const juce::String maxLink { "max_link" };
inline const juce::String maxQuality { "max_quality" };

inline const juce::String matchOn { "match_on" };
inline const juce::String matchAmount { "match_amount" };
inline const juce::String matchSmooth { "match_smooth" };
inline const juce::String matchChan { "match_chan" };

inline const juce::String resOn { "res_on" };
inline const juce::String resAmount { "res_amount" };
inline const juce::String resSens { "res_sens" };
inline const juce::String resFocus { "res_focus" };
inline const juce::String resSpeed { "res_speed" };
inline const juce::String resLo { "res_lo" };
inline const juce::String resHi { "res_hi" };
inline const juce::String resChan { "res_chan" };

inline const juce::String trOn { "tr_on" };
// Two edges make three bands, whose attack and sustain are named through tr.
inline const juce::String trX1 { "tr_xover1" };
inline const juce::String trX2 { "tr_xover2" };
inline const juce::String trChan { "tr_chan" };

inline const juce::String tapeOn { "tape_on" };
inline const juce::String tapeDrive { "tape_drive" };
inline const juce::String tapeSpeed { "tape_speed" };
inline const juce::String tapeBump { "tape_bump" };
inline const juce::String tapeHigh { "tape_high" };
inline const juce::String tapeMix { "tape_mix" };
inline const juce::String tapeChan { "tape_chan" };

inline const juce::String vcOn { "vc_on" };
inline const juce::String vcMode { "vc_mode" };
inline const juce::String vcThresh { "vc_thresh" };
inline const juce::String vcRatio { "vc_ratio" };
inline const juce::String vcAttack { "vc_attack" };
inline const juce::String vcRelease { "vc_release" };
inline const juce::String vcMakeup { "vc_makeup" };
inline const juce::String vcMix { "vc_mix" };
// Bound to the knob labelled "Ignore Below": the frequency below which the compressor does not
// listen when it sets its gain.
inline const juce::String vcHpf { "vc_hpf" };
inline const juce::String vcChan { "vc_chan" };

// Per-band identifiers: prefix, band number counted from 1, "_", field.
// The band index passed in counts from 0 ("eq", 0, "freq" gives "eq1_freq").
namespace detail
{
// Nothing is checked: band 8 gives "eq9_freq" and a misspelt field goes through as it is, so the
// caller must pass a band and field that exist. Each call builds a new String and allocates, which
// suits set-up code better than the audio callback.
inline juce::String bandId (const char* prefix, int band, const char* field)
{
    return juce::String (prefix) + juce::String (band + 1) + "_" + field;
}
}

inline juce::String eq (int band, const char* field) { return detail::bandId ("eq", band, field); }
inline juce::String dyn (int band, const char* field) { return detail::bandId ("dyn", band, field); }
inline juce::String exc (int band, const char* field) { return detail::bandId ("exc", band, field); }
// For example, band 2 with "sustain" gives "tr3_sustain".
inline juce::String tr (int band, const char* field) { return detail::bandId ("tr", band, field); }
}

// Choice tables: an entry's position is the value its parameter stores, so the
// order is part of the saved state and must not change.
inline const juce::StringArray eqTypeNames { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch" };
inline const juce::StringArray eqChannelNames { "Stereo", "Mid", "Side" };
inline const juce::StringArray exciterModeNames { "Warm", "Tube", "Tape", "Retro" };
inline const juce::StringArray maximizerModeNames { "Clean", "Punch", "Loud", "Transparent", "Smooth", "Aggressive" };
// Deliberately not in order of size: 20 bit has index 2. Sorting the list would turn a stored 1
// from 24 bit into 20 bit.
inline const juce::StringArray ditherBitNames { "16 bit", "24 bit", "20 bit" };
inline const juce::StringArray ditherShapeNames { "Flat (TPDF)", "Noise shaped" };
// The same entries in the same order as eqChannelNames, so an index means the same in both; a
// change to one does not reach the other.
inline const juce::StringArray channelModeNames { "Stereo", "Mid", "Side" };
// The index is not the factor: 0 stands for 4x, 1 for 8x and 2 for 16x.
inline const juce::StringArray truePeakQualityNames { "4x", "8x", "16x" };
inline const juce::StringArray tapeSpeedNames { "7.5 ips", "15 ips", "30 ips" };
inline const juce::StringArray vintageModeNames { "Glue", "Opto", "Vari-Mu" };

// Modules are identified by 0 to 11; the same number indexes these tables. The numbers are
// stored in the state block's module order, so they never change.
namespace module
{
// The numbers say nothing about processing order: matchEq is 7 but runs second by default.
inline constexpr int equalizer = 0;
inline constexpr int lowEnd = 1;
inline constexpr int dynamics = 2;
inline constexpr int exciter = 3;
inline constexpr int imager = 4;
inline constexpr int clipper = 5;
inline constexpr int maximizer = 6;
inline constexpr int matchEq = 7;
inline constexpr int resonance = 8;
inline constexpr int transients = 9;
inline constexpr int tape = 10;
inline constexpr int vintageComp = 11;
// One more than the highest number, and the size of names and powerParams. A new module takes 12,
// raises this to 13 and needs an entry in both tables: the compiler accepts a shorter list and
// fills the gap with a null pointer.
inline constexpr int count = 12;

inline constexpr const char* names[count] { "Equalizer", "Low End",   "Dynamics",   "Exciter", "Imager", "Clipper",
                                            "Maximizer", "Match EQ", "Resonance", "Transients", "Tape", "Vintage Comp" };

// The ten movable modules in their default processing order; the clipper and
// the maximizer always run after them.
inline constexpr std::array<int, 10> defaultOrder { equalizer,  matchEq,     resonance, lowEnd,  transients,
                                                    dynamics,   vintageComp, tape,      exciter, imager };
}

namespace detail
{
// Pointers let powerParam hand out a reference to the identifier itself, without copying a string.
// The position is the module number, so 7 leads to matchOn.
inline const juce::String* const powerParams[module::count] { &id::eqOn,  &id::leOn,    &id::dynOn,  &id::excOn,
                                                              &id::imgOn, &id::clipOn,  &id::maxOn,  &id::matchOn,
                                                              &id::resOn, &id::trOn,    &id::tapeOn, &id::vcOn };
// A lasting object, because powerParam returns a reference and one to a temporary would dangle.
inline const juce::String noParameter;
}

// The on/off switch of a module. An identifier outside 0 to 11 gives an empty
// identifier, which names no parameter, rather than reading past the table.
inline const juce::String& powerParam (int moduleId) noexcept
{
    // The number is signed, so both ends are tested: -1 and 12 end here, while 11 still reads the
    // table.
    if (moduleId < 0 || moduleId >= module::count)
        return detail::noParameter;
    return *detail::powerParams[moduleId];
}

// Starting values of one equalizer band. The table below fills the fields by position, so their
// order here must match its rows.
struct EqBandDefault
{
    int type; // index in eqTypeNames
    float freq;
    float q;
    bool on;
};

// Read through eqTypeNames, the rows run from low to high: a low cut, a low shelf, four bells, a
// high shelf and a high cut. The two cuts at 30 Hz and 20 kHz start switched off, the six bands
// between them on. The bells have a q of 1, the rest 0.71.
inline constexpr std::array<EqBandDefault, 8> eqDefaults { {
    { 3, 30.0f, 0.71f, false },
    { 1, 90.0f, 0.71f, true },
    { 0, 250.0f, 1.0f, true },
    { 0, 800.0f, 1.0f, true },
    { 0, 2500.0f, 1.0f, true },
    { 0, 6000.0f, 1.0f, true },
    { 2, 12000.0f, 0.71f, true },
    { 4, 20000.0f, 0.71f, false },
} };
}
