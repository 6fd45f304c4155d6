/*
 * Holds the profile table from xelo::getTechnoProfiles against a second copy written out in the
 * test. The copy is walked by index beside the real table, so the order of the profiles is checked
 * as well as their values. A deliberate change to a profile therefore has to be made in both
 * places.
 */
#include "assistant/TechnoProfiles.h"

#include <gtest/gtest.h>

TEST (TechnoProfiles, TheTenRows)
{
    struct Row
    {
        const char* name;
        const char* tempo;
        const char* description;
        // Compared for exact equality, so these must stay float: 1.4f widened to double is not
        // equal to the double 1.4, and the ratio check would fail.
        float lufs, mono, clip, soft, punch, sustain, harm, mid, high, ratio, exciter;
        bool vinyl;
        // One gain per octave. In every row the largest value is at index 1 and the 0 at index 5.
        // A list with fewer than ten values still compiles, its missing entries becoming 0.
        float curve[10];
    };
    // clang-format off
    const Row rows[] {
        { "Peak-Time / Berlin", "128-135 BPM",
          "Dark, driving club techno. Loud but punchy, tight mono low end, kick owns the sub.",
          -8, 120, 2, 30, 20, -10, 10, 5, 10, 1.5f, 10, false, { 4, 7, 5, 2, 0.5f, 0, -2, -4.5f, -8, -14 } },
        { "Hard / Industrial", "140-160 BPM",
          "Distorted kicks and industrial energy. The hottest level, more clipping, extra kick bite.",
          -7, 130, 3, 15, 30, -15, 20, 0, 10, 2, 15, false, { 3, 7, 5, 3, 1, 0, -1.5f, -3.5f, -7, -13 } },
        { "Hypnotic / Raw Groove", "128-135 BPM",
          "Rolling, repetitive and long-form. Keeps more groove dynamics than peak-time.",
          -9, 120, 1.5f, 40, 15, 0, 5, 5, 12, 1.4f, 0, false, { 4, 7, 5, 2, 0.5f, 0, -2, -4.5f, -8.5f, -15 } },
        { "Melodic Techno", "120-130 BPM",
          "Melodies, chords and atmospheres. A little more sub weight and a wider top end.",
          -9, 110, 1, 50, 10, 10, 5, 8, 20, 1.4f, 10, false, { 5, 7, 4.5f, 2, 0.5f, 0, -1.5f, -3.5f, -7, -12.5f } },
        { "Minimal", "120-130 BPM",
          "Few elements, detail in small variations. Crisp, dynamic, very tight kick.",
          -10, 120, 1, 50, 25, -20, 5, 5, 10, 1.3f, 5, false, { 3, 6, 4, 1.5f, 0.5f, 0, -1.5f, -3.5f, -7, -13 } },
        { "Dub Techno", "115-128 BPM",
          "Deep chords, delay and reverb space. Warm, wide, dynamic, no clipping.",
          -11, 100, 0, 60, 0, 15, 0, 10, 20, 1.25f, 0, false, { 4, 6.5f, 5, 2.5f, 1, 0, -2.5f, -5.5f, -10, -17 } },
        { "Acid Techno", "130-145 BPM",
          "TB-303 lines over a pounding kick. Controls resonant mids, keeps the squelch upfront.",
          -8, 120, 2, 30, 20, -10, 10, 5, 10, 1.6f, 0, false, { 3, 6.5f, 5, 2, 0.5f, 0, -1.5f, -4, -8, -14 } },
        { "Detroit / Machine Funk", "125-135 BPM",
          "Soulful synths and drum machines. Warm and musical, moderate loudness.",
          -10, 120, 1, 50, 10, 0, 10, 8, 12, 1.4f, 15, false, { 3, 5.5f, 4.5f, 2, 1, 0, -1.5f, -4, -7.5f, -13 } },
        { "Vinyl Pre-Master", "any",
          "For the cutting engineer: mono below 150 Hz, no clipping, rumble filtered, calm top end.",
          -11, 150, 0, 60, 0, 0, 0, 0, 5, 1.4f, 0, true, { 4, 7, 5, 2, 0.5f, 0, -2, -4.5f, -8.5f, -15 } },
        { "Streaming Version", "any",
          "Same balance, mastered to -14 LUFS so Spotify / Apple / YouTube do not turn it down.",
          -14, 120, 0.5f, 50, 15, 0, 10, 5, 10, 1.4f, 5, false, { 4, 7, 5, 2, 0.5f, 0, -2, -4.5f, -8, -14 } },
    };
    // clang-format on

    const auto& profiles = xelo::getTechnoProfiles();
    // Two calls must give the same object, so a reference or an index taken from one call also
    // fits the next.
    EXPECT_EQ (&profiles, &xelo::getTechnoProfiles());
    // An assertion that stops the test, because the loop is bounded by the profiles and indexes
    // rows: an eleventh profile would read past the array's end.
    ASSERT_EQ (profiles.size(), std::size (rows));
    for (size_t i = 0; i < profiles.size(); ++i)
    {
        const auto& p = profiles[i];
        const auto& r = rows[i];
        // Adds the row's name to any failure below, which otherwise would show only two numbers.
        SCOPED_TRACE (r.name);
        EXPECT_EQ (p.name, r.name);
        EXPECT_EQ (p.tempo, r.tempo);
        EXPECT_EQ (p.description, r.description);
        EXPECT_EQ (p.targetLufs, r.lufs);
        // Has no column in Row because all the profiles share this ceiling, the vinyl and
        // streaming ones included.
        EXPECT_EQ (p.ceilingDb, -1.0f);
        EXPECT_EQ (p.monoBelowHz, r.mono);
        EXPECT_EQ (p.clipAmount, r.clip);
        EXPECT_EQ (p.clipSoftness, r.soft);
        EXPECT_EQ (p.lowEndPunch, r.punch);
        EXPECT_EQ (p.lowEndSustain, r.sustain);
        EXPECT_EQ (p.lowEndHarmonics, r.harm);
        EXPECT_EQ (p.midWidth, r.mid);
        EXPECT_EQ (p.highWidth, r.high);
        EXPECT_EQ (p.dynamicsRatio, r.ratio);
        EXPECT_EQ (p.exciterAmount, r.exciter);
        EXPECT_EQ (p.vinyl, r.vinyl);
        // Names the band on a mismatch: in the first row, "octave 7" is the -4.5 entry.
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ (p.curve[k], r.curve[k]) << "octave " << k;
    }
}
