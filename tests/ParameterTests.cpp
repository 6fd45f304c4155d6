/*
 * Pins down the plugin's parameters: their order, identifiers, ranges, defaults and texts. A table
 * written out by hand is compared with the tree that ParameterHost builds from the real layout,
 * and further tests check snapping, the text formatters and the identifier helpers. Tests that
 * need the tree create their own host, so values set in one do not reach another. Adding a
 * parameter means updating the table, the counts by kind and hint, and the list of identifiers
 * together.
 */
#include "ParameterHost.h"

#include "params/ParameterIds.h"
#include "params/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The three parameter classes the layout uses; kindOf maps a live parameter to one of them.
enum class Kind { Float, Switch, Choice };

// What one parameter must look like. The trailing fields have defaults, so a switch row can stop
// after its text, while a choice row fills the four range fields with zeros to reach its list of
// choices.
struct Row
{
    // Index in the processor's parameter list, counted from 0. Rows must stay in step with the
    // layout, because a parameter inserted in the middle moves all those after it.
    int position;
    const char* identifier;
    Kind kind;
    // JUCE's version hint, 1 or 2 here. Rows with hint 2 also stand between rows with hint 1, as
    // in the equalizer bands, so the position does not tell the hint.
    int hint;
    const char* name;
    // In real units, not normalised: a switch has 0 or 1, a choice has the index into its list.
    float defaultValue;
    // The text shown for the default, unit included. It checks the formatter bound to the
    // parameter as well: 2500 Hz must read "2.50 kHz" and an attack of 20 must read "20 ms".
    const char* defaultText;
    // Floats only: range, step and the value at the middle of the travel.
    float start = 0.0f, end = 0.0f, interval = 0.0f, middle = 0.0f;
    // Choices only.
    const juce::StringArray* choices = nullptr;
};

// clang-format off
const Row layoutTable[] {
    {   0, "input_gain", Kind::Float, 1, "Input Gain", 0.0f, "0.0 dB", -24.0f, 24.0f, 0.1f, 0.0f },
    {   1, "output_gain", Kind::Float, 1, "Output Gain", 0.0f, "0.0 dB", -24.0f, 24.0f, 0.1f, 0.0f },
    {   2, "eq_on", Kind::Switch, 1, "EQ On", 1.0f, "On" },
    {   3, "dyn_on", Kind::Switch, 1, "Dynamics On", 0.0f, "Off" },
    {   4, "exc_on", Kind::Switch, 1, "Exciter On", 0.0f, "Off" },
    {   5, "img_on", Kind::Switch, 1, "Imager On", 0.0f, "Off" },
    {   6, "max_on", Kind::Switch, 1, "Maximizer On", 1.0f, "On" },
    {   7, "le_on", Kind::Switch, 1, "Low End On", 0.0f, "Off" },
    {   8, "clip_on", Kind::Switch, 1, "Clipper On", 0.0f, "Off" },
    {   9, "le_freq", Kind::Float, 1, "Low End Freq", 120.0f, "120 Hz", 60.0f, 250.0f, 0.0f, 122.4745f },
    {  10, "le_punch", Kind::Float, 1, "Low End Punch", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    {  11, "le_sustain", Kind::Float, 1, "Low End Sustain", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    {  12, "le_sub", Kind::Float, 1, "Low End Sub", 0.0f, "0.0 dB", -6.0f, 6.0f, 0.01f, 0.0f },
    {  13, "le_harm", Kind::Float, 1, "Low End Harmonics", 0.0f, "0 %", 0.0f, 100.0f, 0.1f, 50.0f },
    {  14, "clip_drive", Kind::Float, 1, "Clip Drive", 0.0f, "0.0 dB", 0.0f, 12.0f, 0.01f, 6.0f },
    {  15, "clip_ceiling", Kind::Float, 1, "Clip Ceiling", 1.0f, "1.0 dB", -6.0f, 3.0f, 0.01f, -1.5f },
    {  16, "clip_soft", Kind::Float, 1, "Clip Softness", 30.0f, "30 %", 0.0f, 100.0f, 0.1f, 50.0f },
    {  17, "eq1_on", Kind::Switch, 1, "EQ 1 On", 0.0f, "Off" },
    {  18, "eq1_type", Kind::Choice, 1, "EQ 1 Type", 3.0f, "Low Cut", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  19, "eq1_chan", Kind::Choice, 1, "EQ 1 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  20, "eq1_freq", Kind::Float, 1, "EQ 1 Freq", 30.0f, "30 Hz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  21, "eq1_gain", Kind::Float, 1, "EQ 1 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  22, "eq1_q", Kind::Float, 1, "EQ 1 Q", 0.71f, "0.71", 0.1f, 18.0f, 0.0f, 1.0f },
    {  23, "eq1_dyn", Kind::Switch, 2, "EQ 1 Dynamic", 0.0f, "Off" },
    {  24, "eq1_thresh", Kind::Float, 2, "EQ 1 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  25, "eq1_range", Kind::Float, 2, "EQ 1 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  26, "eq2_on", Kind::Switch, 1, "EQ 2 On", 1.0f, "On" },
    {  27, "eq2_type", Kind::Choice, 1, "EQ 2 Type", 1.0f, "Low Shelf", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  28, "eq2_chan", Kind::Choice, 1, "EQ 2 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  29, "eq2_freq", Kind::Float, 1, "EQ 2 Freq", 90.0f, "90 Hz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  30, "eq2_gain", Kind::Float, 1, "EQ 2 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  31, "eq2_q", Kind::Float, 1, "EQ 2 Q", 0.71f, "0.71", 0.1f, 18.0f, 0.0f, 1.0f },
    {  32, "eq2_dyn", Kind::Switch, 2, "EQ 2 Dynamic", 0.0f, "Off" },
    {  33, "eq2_thresh", Kind::Float, 2, "EQ 2 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  34, "eq2_range", Kind::Float, 2, "EQ 2 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  35, "eq3_on", Kind::Switch, 1, "EQ 3 On", 1.0f, "On" },
    {  36, "eq3_type", Kind::Choice, 1, "EQ 3 Type", 0.0f, "Bell", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  37, "eq3_chan", Kind::Choice, 1, "EQ 3 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  38, "eq3_freq", Kind::Float, 1, "EQ 3 Freq", 250.0f, "250 Hz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  39, "eq3_gain", Kind::Float, 1, "EQ 3 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  40, "eq3_q", Kind::Float, 1, "EQ 3 Q", 1.0f, "1.00", 0.1f, 18.0f, 0.0f, 1.0f },
    {  41, "eq3_dyn", Kind::Switch, 2, "EQ 3 Dynamic", 0.0f, "Off" },
    {  42, "eq3_thresh", Kind::Float, 2, "EQ 3 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  43, "eq3_range", Kind::Float, 2, "EQ 3 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  44, "eq4_on", Kind::Switch, 1, "EQ 4 On", 1.0f, "On" },
    {  45, "eq4_type", Kind::Choice, 1, "EQ 4 Type", 0.0f, "Bell", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  46, "eq4_chan", Kind::Choice, 1, "EQ 4 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  47, "eq4_freq", Kind::Float, 1, "EQ 4 Freq", 800.0f, "800 Hz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  48, "eq4_gain", Kind::Float, 1, "EQ 4 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  49, "eq4_q", Kind::Float, 1, "EQ 4 Q", 1.0f, "1.00", 0.1f, 18.0f, 0.0f, 1.0f },
    {  50, "eq4_dyn", Kind::Switch, 2, "EQ 4 Dynamic", 0.0f, "Off" },
    {  51, "eq4_thresh", Kind::Float, 2, "EQ 4 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  52, "eq4_range", Kind::Float, 2, "EQ 4 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  53, "eq5_on", Kind::Switch, 1, "EQ 5 On", 1.0f, "On" },
    {  54, "eq5_type", Kind::Choice, 1, "EQ 5 Type", 0.0f, "Bell", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  55, "eq5_chan", Kind::Choice, 1, "EQ 5 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  56, "eq5_freq", Kind::Float, 1, "EQ 5 Freq", 2500.0f, "2.50 kHz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  57, "eq5_gain", Kind::Float, 1, "EQ 5 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  58, "eq5_q", Kind::Float, 1, "EQ 5 Q", 1.0f, "1.00", 0.1f, 18.0f, 0.0f, 1.0f },
    {  59, "eq5_dyn", Kind::Switch, 2, "EQ 5 Dynamic", 0.0f, "Off" },
    {  60, "eq5_thresh", Kind::Float, 2, "EQ 5 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  61, "eq5_range", Kind::Float, 2, "EQ 5 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  62, "eq6_on", Kind::Switch, 1, "EQ 6 On", 1.0f, "On" },
    {  63, "eq6_type", Kind::Choice, 1, "EQ 6 Type", 0.0f, "Bell", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  64, "eq6_chan", Kind::Choice, 1, "EQ 6 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  65, "eq6_freq", Kind::Float, 1, "EQ 6 Freq", 6000.0f, "6.00 kHz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  66, "eq6_gain", Kind::Float, 1, "EQ 6 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  67, "eq6_q", Kind::Float, 1, "EQ 6 Q", 1.0f, "1.00", 0.1f, 18.0f, 0.0f, 1.0f },
    {  68, "eq6_dyn", Kind::Switch, 2, "EQ 6 Dynamic", 0.0f, "Off" },
    {  69, "eq6_thresh", Kind::Float, 2, "EQ 6 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  70, "eq6_range", Kind::Float, 2, "EQ 6 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  71, "eq7_on", Kind::Switch, 1, "EQ 7 On", 1.0f, "On" },
    {  72, "eq7_type", Kind::Choice, 1, "EQ 7 Type", 2.0f, "High Shelf", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  73, "eq7_chan", Kind::Choice, 1, "EQ 7 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  74, "eq7_freq", Kind::Float, 1, "EQ 7 Freq", 12000.0f, "12.00 kHz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  75, "eq7_gain", Kind::Float, 1, "EQ 7 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  76, "eq7_q", Kind::Float, 1, "EQ 7 Q", 0.71f, "0.71", 0.1f, 18.0f, 0.0f, 1.0f },
    {  77, "eq7_dyn", Kind::Switch, 2, "EQ 7 Dynamic", 0.0f, "Off" },
    {  78, "eq7_thresh", Kind::Float, 2, "EQ 7 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  79, "eq7_range", Kind::Float, 2, "EQ 7 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  80, "eq8_on", Kind::Switch, 1, "EQ 8 On", 0.0f, "Off" },
    {  81, "eq8_type", Kind::Choice, 1, "EQ 8 Type", 4.0f, "High Cut", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqTypeNames },
    {  82, "eq8_chan", Kind::Choice, 1, "EQ 8 Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::eqChannelNames },
    {  83, "eq8_freq", Kind::Float, 1, "EQ 8 Freq", 20000.0f, "20.00 kHz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    {  84, "eq8_gain", Kind::Float, 1, "EQ 8 Gain", 0.0f, "0.0 dB", -18.0f, 18.0f, 0.01f, 0.0f },
    {  85, "eq8_q", Kind::Float, 1, "EQ 8 Q", 0.71f, "0.71", 0.1f, 18.0f, 0.0f, 1.0f },
    {  86, "eq8_dyn", Kind::Switch, 2, "EQ 8 Dynamic", 0.0f, "Off" },
    {  87, "eq8_thresh", Kind::Float, 2, "EQ 8 Dyn Threshold", -30.0f, "-30.0 dB", -70.0f, 0.0f, 0.1f, -35.0f },
    {  88, "eq8_range", Kind::Float, 2, "EQ 8 Dyn Range", -4.0f, "-4.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  89, "dyn_xover1", Kind::Float, 1, "Dyn Crossover 1", 150.0f, "150 Hz", 40.0f, 2000.0f, 0.0f, 282.8427f },
    {  90, "dyn_xover2", Kind::Float, 1, "Dyn Crossover 2", 4000.0f, "4.00 kHz", 500.0f, 16000.0f, 0.0f, 2828.4271f },
    {  91, "dyn_knee", Kind::Float, 1, "Dyn Knee", 6.0f, "6.0 dB", 0.0f, 24.0f, 0.1f, 12.0f },
    {  92, "dyn_mix", Kind::Float, 1, "Dyn Mix", 100.0f, "100 %", 0.0f, 100.0f, 1.0f, 50.0f },
    {  93, "dyn1_thresh", Kind::Float, 1, "Dyn 1 Threshold", -18.0f, "-18.0 dB", -60.0f, 0.0f, 0.1f, -30.0f },
    {  94, "dyn1_ratio", Kind::Float, 1, "Dyn 1 Ratio", 2.0f, "2.0:1", 1.0f, 20.0f, 0.1f, 3.0f },
    {  95, "dyn1_attack", Kind::Float, 1, "Dyn 1 Attack", 20.0f, "20 ms", 0.1f, 200.0f, 0.1f, 15.0f },
    {  96, "dyn1_release", Kind::Float, 1, "Dyn 1 Release", 150.0f, "150 ms", 10.0f, 2000.0f, 1.0f, 200.0f },
    {  97, "dyn1_gain", Kind::Float, 1, "Dyn 1 Makeup", 0.0f, "0.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    {  98, "dyn2_thresh", Kind::Float, 1, "Dyn 2 Threshold", -18.0f, "-18.0 dB", -60.0f, 0.0f, 0.1f, -30.0f },
    {  99, "dyn2_ratio", Kind::Float, 1, "Dyn 2 Ratio", 2.0f, "2.0:1", 1.0f, 20.0f, 0.1f, 3.0f },
    { 100, "dyn2_attack", Kind::Float, 1, "Dyn 2 Attack", 20.0f, "20 ms", 0.1f, 200.0f, 0.1f, 15.0f },
    { 101, "dyn2_release", Kind::Float, 1, "Dyn 2 Release", 150.0f, "150 ms", 10.0f, 2000.0f, 1.0f, 200.0f },
    { 102, "dyn2_gain", Kind::Float, 1, "Dyn 2 Makeup", 0.0f, "0.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    { 103, "dyn3_thresh", Kind::Float, 1, "Dyn 3 Threshold", -18.0f, "-18.0 dB", -60.0f, 0.0f, 0.1f, -30.0f },
    { 104, "dyn3_ratio", Kind::Float, 1, "Dyn 3 Ratio", 2.0f, "2.0:1", 1.0f, 20.0f, 0.1f, 3.0f },
    { 105, "dyn3_attack", Kind::Float, 1, "Dyn 3 Attack", 20.0f, "20 ms", 0.1f, 200.0f, 0.1f, 15.0f },
    { 106, "dyn3_release", Kind::Float, 1, "Dyn 3 Release", 150.0f, "150 ms", 10.0f, 2000.0f, 1.0f, 200.0f },
    { 107, "dyn3_gain", Kind::Float, 1, "Dyn 3 Makeup", 0.0f, "0.0 dB", -12.0f, 12.0f, 0.1f, 0.0f },
    { 108, "exc_xover1", Kind::Float, 1, "Exc Crossover 1", 200.0f, "200 Hz", 40.0f, 2000.0f, 0.0f, 282.8427f },
    { 109, "exc_xover2", Kind::Float, 1, "Exc Crossover 2", 5000.0f, "5.00 kHz", 500.0f, 16000.0f, 0.0f, 2828.4271f },
    { 110, "exc_mix", Kind::Float, 1, "Exc Mix", 100.0f, "100 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 111, "exc1_amount", Kind::Float, 1, "Exc 1 Amount", 0.0f, "0 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 112, "exc1_mode", Kind::Choice, 1, "Exc 1 Mode", 1.0f, "Tube", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::exciterModeNames },
    { 113, "exc2_amount", Kind::Float, 1, "Exc 2 Amount", 0.0f, "0 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 114, "exc2_mode", Kind::Choice, 1, "Exc 2 Mode", 2.0f, "Tape", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::exciterModeNames },
    { 115, "exc3_amount", Kind::Float, 1, "Exc 3 Amount", 20.0f, "20 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 116, "exc3_mode", Kind::Choice, 1, "Exc 3 Mode", 0.0f, "Warm", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::exciterModeNames },
    { 117, "img_xover1", Kind::Float, 1, "Img Crossover 1", 200.0f, "200 Hz", 40.0f, 2000.0f, 0.0f, 282.8427f },
    { 118, "img_xover2", Kind::Float, 1, "Img Crossover 2", 5000.0f, "5.00 kHz", 500.0f, 16000.0f, 0.0f, 2828.4271f },
    { 119, "img1_width", Kind::Float, 1, "Img 1 Width", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 120, "img2_width", Kind::Float, 1, "Img 2 Width", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 121, "img3_width", Kind::Float, 1, "Img 3 Width", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 122, "img_mono_on", Kind::Switch, 1, "Mono Bass On", 0.0f, "Off" },
    { 123, "img_mono_freq", Kind::Float, 1, "Mono Bass Freq", 120.0f, "120 Hz", 40.0f, 400.0f, 0.0f, 126.4911f },
    { 124, "max_threshold", Kind::Float, 1, "Max Threshold", 0.0f, "0.0 dB", -24.0f, 0.0f, 0.1f, -12.0f },
    { 125, "max_ceiling", Kind::Float, 1, "Max Ceiling", -1.0f, "-1.0 dB", -6.0f, 0.0f, 0.01f, -3.0f },
    { 126, "max_release", Kind::Float, 1, "Max Release", 100.0f, "100 ms", 1.0f, 1000.0f, 0.1f, 100.0f },
    { 127, "max_mode", Kind::Choice, 1, "Max Mode", 0.0f, "Clean", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::maximizerModeNames },
    { 128, "max_truepeak", Kind::Switch, 1, "True Peak", 1.0f, "On" },
    { 129, "dither_on", Kind::Switch, 1, "Dither On", 0.0f, "Off" },
    { 130, "dither_bits", Kind::Choice, 1, "Dither Bits", 0.0f, "16 bit", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::ditherBitNames },
    { 131, "dither_shape", Kind::Choice, 2, "Dither Shape", 0.0f, "Flat (TPDF)", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::ditherShapeNames },
    { 132, "le_chan", Kind::Choice, 2, "Low End Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 133, "dyn_chan", Kind::Choice, 2, "Dyn Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 134, "exc_chan", Kind::Choice, 2, "Exc Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 135, "clip_chan", Kind::Choice, 2, "Clip Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 136, "max_link", Kind::Float, 2, "Max Stereo Link", 100.0f, "100 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 137, "max_quality", Kind::Choice, 2, "Max True Peak Quality", 0.0f, "4x", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::truePeakQualityNames },
    { 138, "match_on", Kind::Switch, 2, "Match EQ On", 0.0f, "Off" },
    { 139, "match_amount", Kind::Float, 2, "Match Amount", 70.0f, "70 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 140, "match_smooth", Kind::Float, 2, "Match Smoothing", 50.0f, "50 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 141, "match_chan", Kind::Choice, 2, "Match Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 142, "res_on", Kind::Switch, 2, "Resonance On", 0.0f, "Off" },
    { 143, "res_amount", Kind::Float, 2, "Resonance Amount", 50.0f, "50 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 144, "res_sens", Kind::Float, 2, "Resonance Sensitivity", 50.0f, "50 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 145, "res_focus", Kind::Float, 2, "Resonance Focus", 50.0f, "50 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 146, "res_speed", Kind::Float, 2, "Resonance Speed", 50.0f, "50 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 147, "res_lo", Kind::Float, 2, "Resonance From", 200.0f, "200 Hz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    { 148, "res_hi", Kind::Float, 2, "Resonance To", 12000.0f, "12.00 kHz", 20.0f, 20000.0f, 0.0f, 632.4555f },
    { 149, "res_chan", Kind::Choice, 2, "Resonance Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 150, "tr_on", Kind::Switch, 2, "Transients On", 0.0f, "Off" },
    { 151, "tr_xover1", Kind::Float, 2, "Transients Crossover 1", 150.0f, "150 Hz", 40.0f, 2000.0f, 0.0f, 282.8427f },
    { 152, "tr_xover2", Kind::Float, 2, "Transients Crossover 2", 4000.0f, "4.00 kHz", 500.0f, 16000.0f, 0.0f, 2828.4271f },
    { 153, "tr_chan", Kind::Choice, 2, "Transients Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 154, "tr1_attack", Kind::Float, 2, "Transients 1 Attack", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 155, "tr1_sustain", Kind::Float, 2, "Transients 1 Sustain", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 156, "tr2_attack", Kind::Float, 2, "Transients 2 Attack", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 157, "tr2_sustain", Kind::Float, 2, "Transients 2 Sustain", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 158, "tr3_attack", Kind::Float, 2, "Transients 3 Attack", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 159, "tr3_sustain", Kind::Float, 2, "Transients 3 Sustain", 0.0f, "0 %", -100.0f, 100.0f, 0.1f, 0.0f },
    { 160, "tape_on", Kind::Switch, 2, "Tape On", 0.0f, "Off" },
    { 161, "tape_drive", Kind::Float, 2, "Tape Drive", 30.0f, "30 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 162, "tape_speed", Kind::Choice, 2, "Tape Speed", 1.0f, "15 ips", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::tapeSpeedNames },
    { 163, "tape_bump", Kind::Float, 2, "Tape Low Bump", 40.0f, "40 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 164, "tape_high", Kind::Float, 2, "Tape High Softening", 40.0f, "40 %", 0.0f, 100.0f, 0.1f, 50.0f },
    { 165, "tape_mix", Kind::Float, 2, "Tape Mix", 100.0f, "100 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 166, "tape_chan", Kind::Choice, 2, "Tape Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
    { 167, "vc_on", Kind::Switch, 2, "Vintage Comp On", 0.0f, "Off" },
    { 168, "vc_mode", Kind::Choice, 2, "Vintage Comp Model", 0.0f, "Glue", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::vintageModeNames },
    { 169, "vc_thresh", Kind::Float, 2, "Vintage Comp Threshold", -18.0f, "-18.0 dB", -50.0f, 0.0f, 0.1f, -25.0f },
    { 170, "vc_ratio", Kind::Float, 2, "Vintage Comp Ratio", 2.0f, "2.0:1", 1.2f, 10.0f, 0.1f, 3.0f },
    { 171, "vc_attack", Kind::Float, 2, "Vintage Comp Attack", 10.0f, "10 ms", 0.3f, 100.0f, 0.1f, 10.0f },
    { 172, "vc_release", Kind::Float, 2, "Vintage Comp Release", 300.0f, "300 ms", 50.0f, 2000.0f, 1.0f, 300.0f },
    { 173, "vc_makeup", Kind::Float, 2, "Vintage Comp Makeup", 0.0f, "0.0 dB", -6.0f, 12.0f, 0.1f, 3.0f },
    { 174, "vc_mix", Kind::Float, 2, "Vintage Comp Mix", 100.0f, "100 %", 0.0f, 100.0f, 1.0f, 50.0f },
    { 175, "vc_hpf", Kind::Float, 2, "Vintage Comp Sidechain HP", 90.0f, "90 Hz", 20.0f, 300.0f, 0.0f, 77.4597f },
    { 176, "vc_chan", Kind::Choice, 2, "Vintage Comp Channel", 0.0f, "Stereo", 0.0f, 0.0f, 0.0f, 0.0f, &xelo::channelModeNames },
};
// clang-format on

Kind kindOf (juce::AudioProcessorParameter* p)
{
    // Switches and choices have to be recognised first, since the last line takes whatever remains
    // for a float. A parameter of some further class would therefore count as a float here.
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::Switch;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::Choice;
    return Kind::Float;
}
}

// Walks the table and compares each row with the live parameter at the same position. It reads the
// default in three ways, as real value, as normalised value and as text, because each takes a
// different path through the parameter.
TEST (ParameterLayout, EveryParameterInOrder)
{
    ParameterHost host;
    const auto& params = host.getParameters();
    // Both sizes are asserted before the loop: if the layout and the table differ in length,
    // comparing row by row would only produce a flood of misleading failures.
    ASSERT_EQ (params.size(), 177);
    ASSERT_EQ (std::size (layoutTable), 177u);

    for (const auto& row : layoutTable)
    {
        // Adds position and identifier to any failure in this round, since the expectations below
        // do not name the row themselves.
        SCOPED_TRACE (juce::String (row.position) + " " + row.identifier);
        // The cast gives access to the identifier and the range. JUCE arrays return null for an
        // index out of range, so a wrong position ends in the assertion below, not in a bad read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[row.position]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.identifier);
        // Audio Unit builds order parameters by this hint first, so changing it on an existing
        // parameter would move that parameter in hosts.
        EXPECT_EQ (p->getVersionHint(), row.hint);
        // The argument is the greatest length allowed; 100 is longer than any name in the table,
        // so nothing is cut off.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (kindOf (p), row.kind);
        // The unit is already part of the value's text, so a label would show it a second time in
        // a host that prints both.
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        // The value the tree stores for the audio code. It has been through the normalised range,
        // hence a comparison with float tolerance.
        EXPECT_FLOAT_EQ (host.value (row.identifier), row.defaultValue);
        // The default is held normalised, so it is converted back first. The tolerance grows with
        // the value but has a floor: 0.2 for 20000 Hz, and 0.00001 for a default of 0, where a
        // purely relative one would allow no error at all.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue,
                     1.0e-5f * std::max (1.0f, std::abs (row.defaultValue)));
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);

        // Only floats carry range fields in the table; for the other kinds they are zero and say
        // nothing about the parameter.
        if (row.kind == Kind::Float)
        {
            const auto& range = p->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            // An interval of 0 means no snapping. Frequencies, crossovers and the equalizer's Q
            // have it, so they keep any value within their range.
            EXPECT_FLOAT_EQ (range.interval, row.interval);
            EXPECT_FALSE (range.symmetricSkew);
            // The value at half travel pins the skew without reading it. A linear range gives the
            // mean, (-6 + 3) / 2 = -1.5 for the clip ceiling. The frequency ranges give the
            // geometric mean, the square root of 20 x 20000 = 632.4555. Others have a chosen
            // centre, such as 15 ms for an attack from 0.1 to 200.
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.middle, 1.0e-4f * std::max (1.0f, std::abs (row.middle)));
        }
        if (row.kind == Kind::Choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            // Compares the entries in order, not just as a set. The parameter's value is an index
            // into this list, so swapping two entries would change what a stored value means.
            EXPECT_EQ (choice->choices, *row.choices);
        }
    }
}

// Counts what the layout itself contains, without using the table. Hint 1 must give 68 + 18 + 21 =
// 107 parameters and hint 2 must give 44 + 13 + 13 = 70, together the 177 of the test above.
TEST (ParameterLayout, KindAndHintCounts)
{
    ParameterHost host;
    // Indexed directly by the hint, so slot 0 stays unused.
    int floats[3] {}, switches[3] {}, choices[3] {};
    for (auto* p : host.getParameters())
    {
        const int hint = p->getVersionHint();
        // Must stop the test before the hint is used as an index, because a hint of 3 would write
        // past the arrays.
        ASSERT_TRUE (hint == 1 || hint == 2);
        switch (kindOf (p))
        {
            case Kind::Float:  ++floats[hint]; break;
            case Kind::Switch: ++switches[hint]; break;
            case Kind::Choice: ++choices[hint]; break;
        }
    }
    EXPECT_EQ (floats[1], 68);
    EXPECT_EQ (floats[2], 44);
    EXPECT_EQ (switches[1], 18);
    EXPECT_EQ (switches[2], 13);
    EXPECT_EQ (choices[1], 21);
    EXPECT_EQ (choices[2], 13);
}

// Sets values in real units through the host and reads back what the tree holds, so conversion,
// snapping and limits are tested together.
TEST (ParameterLayout, ValuesSnapToTheirStepAndFrequenciesDoNot)
{
    ParameterHost host;
    struct Case { juce::String identifier; float set, expected; };
    // The first three rows snap to steps of 1, 0.1 and 0.01: 150.4 becomes 150, 150.44 becomes
    // 150.4 and 0.504 becomes 0.5. The two frequencies have no step and come back as set. The last
    // row exceeds its range and stops at the upper end, 24 dB.
    const Case cases[] {
        { xelo::id::dyn (0, "release"), 150.4f, 150.0f },
        { xelo::id::maxRelease, 150.44f, 150.4f },
        { xelo::id::clipCeiling, 0.504f, 0.5f },
        { xelo::id::eq (2, "freq"), 1234.5f, 1234.5f },
        { xelo::id::leFreq, 77.7f, 77.7f },
        { xelo::id::inputGain, 30.0f, 24.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        host.set (c.identifier, c.set);
        // The tolerance allows for rounding in the normalised range, yet is smaller than the
        // smallest correction tested, 0.504 to 0.5, so a value left unsnapped would still fail.
        EXPECT_NEAR (host.value (c.identifier), c.expected, 2.0e-3f);
    }

    // 1000 Hz comes back a hair below and must still read as kilohertz.
    host.set (xelo::id::eq (3, "freq"), 1000.0f);
    // States the premise of the next check: the trip through the skewed range does not return
    // exactly 1000. Were it exact, the text below would come from the other branch of the
    // formatter.
    EXPECT_NE (host.value (xelo::id::eq (3, "freq")), 1000.0f);
    // Just under 1000 the text stays in hertz and is rounded to a whole number, which gives "1000
    // Hz"; from 1000 on it would be "1.00 kHz".
    EXPECT_EQ (host.parameter (xelo::id::eq (3, "freq")).getCurrentValueAsText(), "1000 Hz");
}

// Two percent formats exist side by side. Widths use the plain one although their range runs from
// -100 to 100, while punch, sustain and attack amounts of the same range put a plus before
// positive values.
TEST (ParameterLayout, ImagerWidthsNeverCarryAPlus)
{
    ParameterHost host;
    for (int b = 1; b <= 3; ++b)
    {
        // The identifier is put together by hand, with the band counted from 1 as in the
        // identifier itself.
        auto& p = host.parameter ("img" + juce::String (b) + "_width");
        // getText takes a normalised value, so 50 % has to be converted first: in a linear range
        // from -100 to 100 it becomes 0.75. The 0 stands for no limit on the length.
        EXPECT_EQ (p.getText (p.convertTo0to1 (50.0f), 0), "50 %");
        EXPECT_EQ (p.getText (p.convertTo0to1 (-50.0f), 0), "-50 %");
    }
    // The first two are fixed identifiers; the other two come from a builder that counts bands
    // from 0, so they name tr1_attack and tr3_sustain.
    for (const auto& identifier : { xelo::id::lePunch, xelo::id::leSustain, xelo::id::tr (0, "attack"),
                                    xelo::id::tr (2, "sustain") })
    {
        auto& p = host.parameter (identifier);
        EXPECT_EQ (p.getText (p.convertTo0to1 (50.0f), 0), "+50 %") << identifier;
    }
}

// Calls the formatters directly, without a parameter, so that exact values on both sides of a
// limit can be tested. Through a parameter they could be shifted by the normalised range.
TEST (ValueText, BranchBoundaries)
{
    using namespace xelo::text;
    // The formatters share one signature, value and maximum length, so a plain function pointer is
    // enough to put them all into one table.
    struct Case { juce::String (*text) (float, int); float value; const char* expected; };
    // The unit or precision is chosen before rounding: 999.6 reads "1000 Hz" and 1000 reads "1.00
    // kHz", 9.96 reads "10.0 ms" and 10 reads "10 ms". The sign is chosen before rounding too, so
    // 0.3 reads "+0 %", but -0.3 loses its minus. Decibels keep theirs: -0.04 reads "-0.0 dB".
    // Halves go to the even neighbour in the whole percents, 12.5 to 12 and 13.5 to 14.
    const Case cases[] {
        { hertz, 999.4f, "999 Hz" },
        { hertz, 999.6f, "1000 Hz" },
        { hertz, std::nextafter (1000.0f, 0.0f), "1000 Hz" },
        { hertz, 1000.0f, "1.00 kHz" },
        { hertz, 1005.0f, "1.00 kHz" },
        { hertz, 20000.0f, "20.00 kHz" },
        { hertz, 20.0f, "20 Hz" },
        { milliseconds, 9.96f, "10.0 ms" },
        { milliseconds, std::nextafter (10.0f, 0.0f), "10.0 ms" },
        { milliseconds, 10.0f, "10 ms" },
        { milliseconds, 10.4f, "10 ms" },
        { milliseconds, 0.1f, "0.1 ms" },
        { milliseconds, 2000.0f, "2000 ms" },
        { signedPercent, 50.0f, "+50 %" },
        { signedPercent, 0.3f, "+0 %" },
        { signedPercent, 0.0f, "0 %" },
        { signedPercent, -0.3f, "0 %" },
        { signedPercent, -50.0f, "-50 %" },
        { percent, 50.0f, "50 %" },
        { percent, -50.0f, "-50 %" },
        { percent, 12.5f, "12 %" },
        { percent, 13.5f, "14 %" },
        { percent, 0.3f, "0 %" },
        { decibels, -0.04f, "-0.0 dB" },
        { decibels, 1.0f, "1.0 dB" },
        { decibels, -24.0f, "-24.0 dB" },
        { ratio, 2.0f, "2.0:1" },
        { ratio, 20.0f, "20.0:1" },
        { q, 0.71f, "0.71" },
        { q, 18.0f, "18.00" },
    };
    // The message on failure gives the value alone, so rows of different formatters with the same
    // value are told apart by their expected text.
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value, 0), c.expected) << c.value;
}

// Checks the helpers that other code indexes by number: identifier builders, lists of choices,
// module numbers and equalizer defaults. A shift by one in any of them would still compile but
// address the wrong parameter.
TEST (ParameterIds, BuildersAndTables)
{
    using namespace xelo;
    // The builders count bands from 0 while the identifiers count from 1, so the first and last
    // bands are tested: 0 gives eq1 and 7 gives eq8.
    EXPECT_EQ (id::eq (0, "on"), "eq1_on");
    EXPECT_EQ (id::eq (7, "range"), "eq8_range");
    EXPECT_EQ (id::dyn (0, "thresh"), "dyn1_thresh");
    EXPECT_EQ (id::dyn (2, "gain"), "dyn3_gain");
    EXPECT_EQ (id::exc (0, "mode"), "exc1_mode");
    EXPECT_EQ (id::tr (1, "sustain"), "tr2_sustain");
    EXPECT_EQ (id::tr (2, "attack"), "tr3_attack");

    // The list does not run by size: 24 bit has index 1 and 20 bit index 2. Sorting it would
    // change what a saved index selects.
    EXPECT_EQ (ditherBitNames[1], "24 bit");
    EXPECT_EQ (ditherBitNames[2], "20 bit");
    // Index 3 is one past the three speeds. JUCE's StringArray returns an empty string there
    // instead of reading out of bounds.
    EXPECT_EQ (tapeSpeedNames[3], juce::String());
    // Pairs each list with its length, so an entry added or dropped shows up here, even one at the
    // end that leaves the other indices alone.
    const std::pair<const juce::StringArray*, int> sizes[] {
        { &eqTypeNames, 6 },      { &eqChannelNames, 3 },       { &exciterModeNames, 4 },
        { &maximizerModeNames, 6 }, { &ditherBitNames, 3 },     { &ditherShapeNames, 2 },
        { &channelModeNames, 3 }, { &truePeakQualityNames, 3 }, { &tapeSpeedNames, 3 },
        { &vintageModeNames, 3 },
    };
    for (const auto& [table, size] : sizes)
        EXPECT_EQ (table->size(), size);

    // Spot checks that tie names to module numbers; 7 and 11 are also where match_on and vc_on
    // stand in the list below.
    EXPECT_STREQ (module::names[7], "Match EQ");
    EXPECT_STREQ (module::names[11], "Vintage Comp");

    // Listed by module number, which is not the order of the switches in the layout: there the low
    // end switch comes after the maximizer's, here it is module 1.
    const char* power[] { "eq_on",  "le_on",    "dyn_on", "exc_on", "img_on",  "clip_on",
                          "max_on", "match_on", "res_on", "tr_on",  "tape_on", "vc_on" };
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ (powerParam (m), power[m]);
    // One below and one above the valid numbers 0 to 11 must both give an empty identifier.
    EXPECT_TRUE (powerParam (-1).isEmpty());
    EXPECT_TRUE (powerParam (12).isEmpty());

    // Packs the default order into one number, four bits per place with the first place lowest.
    // Ten places need 40 bits, so the type must have 64; the cast comes before the shift, because
    // shifting a 32-bit value by 32 or more is undefined.
    std::uint64_t packed = 0;
    for (int k = 0; k < 10; ++k)
        packed |= (std::uint64_t) module::defaultOrder[(size_t) k] << (4 * k);
    // Read from the right, the digits give the modules in order: 0, 7, 8, 1, 9, 2, 11, 10, 3, 4.
    // Modules 5 and 6, the clipper and the maximizer, do not occur among these ten places.
    EXPECT_EQ (packed, 0x43AB291870u);

    // Has to agree with the layout table, where the outermost bands, 1 and 8, start switched off
    // and band 8 starts at 20000 Hz.
    EXPECT_FALSE (eqDefaults[0].on);
    EXPECT_FALSE (eqDefaults[7].on);
    EXPECT_EQ (eqDefaults[7].freq, 20000.0f);
}

// Collects every identifier the constants and builders produce and looks each one up in the real
// tree. This catches a misspelt constant, which the compiler cannot, and a parameter that has been
// left out of the list.
TEST (ParameterIds, EveryIdentifierNamesOneParameter)
{
    using namespace xelo;
    // The identifiers that belong to no numbered band; those of the bands are generated below.
    const juce::String fixed[] {
        id::inputGain, id::outputGain, id::ditherOn, id::ditherBits, id::ditherShape, id::eqOn,
        id::leOn, id::leFreq, id::lePunch, id::leSustain, id::leSub, id::leHarm, id::leChan,
        id::dynOn, id::dynX1, id::dynX2, id::dynKnee, id::dynMix, id::dynChan,
        id::excOn, id::excX1, id::excX2, id::excMix, id::excChan,
        id::imgOn, id::imgX1, id::imgX2, id::imgMonoOn, id::imgMonoFreq,
        id::clipOn, id::clipDrive, id::clipCeiling, id::clipSoft, id::clipChan,
        id::maxOn, id::maxThreshold, id::maxCeiling, id::maxRelease, id::maxMode, id::maxTruePeak, id::maxLink,
        id::maxQuality, id::matchOn, id::matchAmount, id::matchSmooth, id::matchChan,
        id::resOn, id::resAmount, id::resSens, id::resFocus, id::resSpeed, id::resLo, id::resHi, id::resChan,
        id::trOn, id::trX1, id::trX2, id::trChan,
        id::tapeOn, id::tapeDrive, id::tapeSpeed, id::tapeBump, id::tapeHigh, id::tapeMix, id::tapeChan,
        id::vcOn, id::vcMode, id::vcThresh, id::vcRatio, id::vcAttack, id::vcRelease, id::vcMakeup, id::vcMix,
        id::vcHpf, id::vcChan,
    };
    // 75 fixed ones, 8 x 9 = 72 for the equalizer and 3 x (5 + 2 + 2 + 1) = 30 for the three-band
    // modules add up to 177.
    ASSERT_EQ (std::size (fixed), 75u);

    std::vector<juce::String> all (std::begin (fixed), std::end (fixed));
    // The nine fields of an equalizer band, for all eight bands. The suffixes must match the
    // identifiers in the layout table, or the lookup below finds nothing.
    for (int b = 0; b < 8; ++b)
        for (auto* f : { "on", "type", "chan", "freq", "gain", "q", "dyn", "thresh", "range" })
            all.push_back (id::eq (b, f));
    for (int b = 0; b < 3; ++b)
    {
        for (auto* f : { "thresh", "ratio", "attack", "release", "gain" })
            all.push_back (id::dyn (b, f));
        for (auto* f : { "amount", "mode" })
            all.push_back (id::exc (b, f));
        for (auto* f : { "attack", "sustain" })
            all.push_back (id::tr (b, f));
        // The width is the one field here put together by hand, so the band number needs the + 1
        // that the builders add themselves.
        all.push_back ("img" + juce::String (b + 1) + "_width");
    }

    ParameterHost host;
    std::set<juce::String> distinct;
    for (const auto& identifier : all)
    {
        // The tree returns null for an identifier it does not know, so this shows that the name
        // exists.
        EXPECT_NE (host.tree.getParameter (identifier), nullptr) << identifier;
        distinct.insert (identifier);
    }
    // The set drops duplicates. 177 distinct names, all found in a tree of 177 parameters, mean
    // that no two constants share a parameter and that none is left without a name.
    EXPECT_EQ (distinct.size(), 177u);
}
