/*
 * Holds the fixed table of target profiles and the test that tells a row's index from the captured
 * reference. An index is the only link to a row, so changing the order of the rows changes what a
 * kept index such as assistantTarget means. The track analysis reads a row both as a measuring
 * target, through its curve and loudness, and as a set of module settings.
 */
#include "assistant/TechnoProfiles.h"

namespace xelo
{
// Rows are filled by position, so their values must stay in the order of the struct's members;
// swapping two floats still compiles. Each curve is written with its 1 kHz octave at 0 dB, but the
// track analysis subtracts the mids, so shifting a whole row by a constant changes nothing there.
// A clip amount of 0, as in the dub and vinyl rows, switches the clipper off. An amount of 2 with
// a -1 dB ceiling puts the clipper's ceiling at 4 - 2 - 1 = 1 dB.
const std::vector<TechnoProfile>& getTechnoProfiles()
{
    // clang-format off
    static const std::vector<TechnoProfile> profiles {
        { "Peak-Time / Berlin", "128-135 BPM",
          "Dark, driving club techno. Loud but punchy, tight mono low end, kick owns the sub.",
          -8.0f, -1.0f, 120.0f, { 4.0f, 7.0f, 5.0f, 2.0f, 0.5f, 0.0f, -2.0f, -4.5f, -8.0f, -14.0f },
          2.0f, 30.0f, 20.0f, -10.0f, 10.0f, 5.0f, 10.0f, 1.5f, 10.0f, false },
        { "Hard / Industrial", "140-160 BPM",
          "Distorted kicks and industrial energy. The hottest level, more clipping, extra kick bite.",
          -7.0f, -1.0f, 130.0f, { 3.0f, 7.0f, 5.0f, 3.0f, 1.0f, 0.0f, -1.5f, -3.5f, -7.0f, -13.0f },
          3.0f, 15.0f, 30.0f, -15.0f, 20.0f, 0.0f, 10.0f, 2.0f, 15.0f, false },
        { "Hypnotic / Raw Groove", "128-135 BPM",
          "Rolling, repetitive and long-form. Keeps more groove dynamics than peak-time.",
          -9.0f, -1.0f, 120.0f, { 4.0f, 7.0f, 5.0f, 2.0f, 0.5f, 0.0f, -2.0f, -4.5f, -8.5f, -15.0f },
          1.5f, 40.0f, 15.0f, 0.0f, 5.0f, 5.0f, 12.0f, 1.4f, 0.0f, false },
        { "Melodic Techno", "120-130 BPM",
          "Melodies, chords and atmospheres. A little more sub weight and a wider top end.",
          -9.0f, -1.0f, 110.0f, { 5.0f, 7.0f, 4.5f, 2.0f, 0.5f, 0.0f, -1.5f, -3.5f, -7.0f, -12.5f },
          1.0f, 50.0f, 10.0f, 10.0f, 5.0f, 8.0f, 20.0f, 1.4f, 10.0f, false },
        { "Minimal", "120-130 BPM",
          "Few elements, detail in small variations. Crisp, dynamic, very tight kick.",
          -10.0f, -1.0f, 120.0f, { 3.0f, 6.0f, 4.0f, 1.5f, 0.5f, 0.0f, -1.5f, -3.5f, -7.0f, -13.0f },
          1.0f, 50.0f, 25.0f, -20.0f, 5.0f, 5.0f, 10.0f, 1.3f, 5.0f, false },
        { "Dub Techno", "115-128 BPM",
          "Deep chords, delay and reverb space. Warm, wide, dynamic, no clipping.",
          -11.0f, -1.0f, 100.0f, { 4.0f, 6.5f, 5.0f, 2.5f, 1.0f, 0.0f, -2.5f, -5.5f, -10.0f, -17.0f },
          0.0f, 60.0f, 0.0f, 15.0f, 0.0f, 10.0f, 20.0f, 1.25f, 0.0f, false },
        { "Acid Techno", "130-145 BPM",
          "TB-303 lines over a pounding kick. Controls resonant mids, keeps the squelch upfront.",
          -8.0f, -1.0f, 120.0f, { 3.0f, 6.5f, 5.0f, 2.0f, 0.5f, 0.0f, -1.5f, -4.0f, -8.0f, -14.0f },
          2.0f, 30.0f, 20.0f, -10.0f, 10.0f, 5.0f, 10.0f, 1.6f, 0.0f, false },
        { "Detroit / Machine Funk", "125-135 BPM",
          "Soulful synths and drum machines. Warm and musical, moderate loudness.",
          -10.0f, -1.0f, 120.0f, { 3.0f, 5.5f, 4.5f, 2.0f, 1.0f, 0.0f, -1.5f, -4.0f, -7.5f, -13.0f },
          1.0f, 50.0f, 10.0f, 0.0f, 10.0f, 8.0f, 12.0f, 1.4f, 15.0f, false },
        { "Vinyl Pre-Master", "any",
          "For the cutting engineer: mono below 150 Hz, no clipping, rumble filtered, calm top end.",
          -11.0f, -1.0f, 150.0f, { 4.0f, 7.0f, 5.0f, 2.0f, 0.5f, 0.0f, -2.0f, -4.5f, -8.5f, -15.0f },
          0.0f, 60.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 1.4f, 0.0f, true },
        { "Streaming Version", "any",
          "Same balance, mastered to -14 LUFS so Spotify / Apple / YouTube do not turn it down.",
          -14.0f, -1.0f, 120.0f, { 4.0f, 7.0f, 5.0f, 2.0f, 0.5f, 0.0f, -2.0f, -4.5f, -8.0f, -14.0f },
          0.5f, 50.0f, 15.0f, 0.0f, 10.0f, 5.0f, 10.0f, 1.4f, 5.0f, false },
    };
    // clang-format on
    return profiles;
}

// With ten rows, 0 to 9 pass, while 10 and negative numbers fail. Check this before indexing the
// table. The cast keeps the comparison between signed numbers.
bool isProfileRow (int index) { return index >= 0 && index < (int) getTechnoProfiles().size(); }
}
