/*
 * Checks how XeloMasterProcessor describes its mastering targets: the name and description for a
 * row number, and the profile that currentTargetProfile builds from the chosen row. Rows 0 to 9
 * hold fixed styles, while the rows outside them that are tried here all stand for the captured
 * reference, whose text and profile depend on fields the tests set directly.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using xelo::XeloMasterProcessor;

TEST (AssistantTargets, RowsNameTheirStyleAndLoudness)
{
    XeloMasterProcessor processor;
    EXPECT_EQ (processor.getTargetName (0), "Peak-Time / Berlin  -8 LUFS");
    EXPECT_TRUE (processor.getTargetName (9).endsWith ("  -14 LUFS"));
    EXPECT_EQ (processor.getTargetDescription (0),
               "128-135 BPM  |  Dark, driving club techno. Loud but punchy, tight mono low end, kick owns the sub.");
    for (const int row : { 8, 9 })
        EXPECT_TRUE (processor.getTargetDescription (row).startsWith ("any  |  ")) << row;

    processor.assistantTarget = 5;
    EXPECT_EQ (processor.currentTargetProfile().name, "Dub Techno");
}

TEST (AssistantTargets, CapturedReferenceWithoutAndWithAnAnalysis)
{
    XeloMasterProcessor processor;
    // Rows on either side of the fixed styles get the same answer, so a stale or negative row
    // number still yields readable text instead of an out-of-range lookup.
    for (const int index : { 10, -1, 11 })
    {
        EXPECT_EQ (processor.getTargetName (index), "Captured reference (none yet)");
        EXPECT_EQ (processor.getTargetDescription (index),
                   "Play a finished commercial techno track through the plugin and press Capture Ref first.");
    }

    processor.hasReferenceCurve = true;
    processor.referenceLufs = -9.3f;
    EXPECT_EQ (processor.getTargetName (10), "Captured reference  -9.3 LUFS");
    EXPECT_EQ (processor.getTargetDescription (-2),
               "Matches the loudness and tonal balance of the reference track you captured.");
}

TEST (AssistantTargets, CapturedReferenceProfile)
{
    XeloMasterProcessor processor;
    for (int j = 0; j < 10; ++j)
        processor.referenceCurve[j] = (float) j - 4.5f;

    // The clip amount follows the captured loudness on a ramp with flat ends: 0 up to -11 LUFS,
    // then 0.75 per LU until 3 at -7. At -9 that is 2 * 0.75 = 1.5.
    const std::pair<float, float> clipAmounts[] = { { -20.0f, 0.0f }, { -11.0f, 0.0f }, { -9.0f, 1.5f },
                                                    { -7.0f, 3.0f },  { -4.0f, 3.0f } };
    for (const int target : { 10, -1 })
        for (const auto& [lufs, clip] : clipAmounts)
        {
            processor.assistantTarget = target;
            processor.referenceLufs = lufs;
            const auto profile = processor.currentTargetProfile();
            EXPECT_EQ (profile.name, "Captured reference");
            EXPECT_FLOAT_EQ (profile.targetLufs, lufs);
            EXPECT_FLOAT_EQ (profile.clipAmount, clip) << lufs;
            EXPECT_EQ (profile.curve[9], 4.5f);
            // Everything else is the first row's.
            EXPECT_EQ (profile.tempo, "128-135 BPM");
            EXPECT_FLOAT_EQ (profile.monoBelowHz, 120.0f);
        }
}
