#include "AssistantHarness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

using namespace xelo;
using xelo::test::AssistantHarness;

namespace
{
constexpr int capturedReference = 10;

// Integrated loudness of a stereo signal read by libebur128, independent of our meters.
double referenceLoudness (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved (left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i)
    {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), left.size());
    double lufs = -100.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

void scaleTo (test::Stereo& material, double lufs, double rate)
{
    const double now = referenceLoudness (material.left, material.right, rate);
    test::scale (material, (float) std::pow (10.0, (lufs - now) / 20.0));
}

// The deviation of the test track from each target, per octave, and what it makes the ranges:
// sub +1.5, bass +2.5, low mids -1, presence +0.5, air -3 (all relative to the track's mids).
constexpr float octaveOffsets[bands::octaveCount] { 1.5f, 2.5f, 2.5f, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f, -3.0f, -3.0f };
constexpr float sourceLufs = -16.0f;

test::Stereo trackFor (const float (&curve)[bands::octaveCount], const float (&offsets)[bands::octaveCount], int seed)
{
    bands::OctaveLevels octaves {};
    for (int j = 0; j < bands::octaveCount; ++j)
        octaves[(size_t) j] = curve[j] + offsets[j];
    // Eleven seconds before it repeats, so that the eight of listening hear more than the chance
    // of the few noise bins a narrow low band holds.
    auto track = test::shapedNoise (test::levelsForOctaves (octaves), AssistantHarness::defaultRate, seed, 19);
    scaleTo (track, sourceLufs, AssistantHarness::defaultRate);
    return track;
}

test::Stereo kickLoop()
{
    // Eight beats at 128 BPM, looped.
    const int beat = (int) std::lround (AssistantHarness::defaultRate * 60.0 / 128.0);
    auto loop = test::kickAndBass (8 * beat, AssistantHarness::defaultRate, 0.5f);
    scaleTo (loop, sourceLufs, AssistantHarness::defaultRate);
    return loop;
}

// Plays a second of the track, presses Listen and lets the run finish.
void listen (AssistantHarness& harness, int target)
{
    harness.play (48000);
    harness.processor.startListening (target);
    ASSERT_EQ (harness.processor.assistantState, 2);
    ASSERT_GT (harness.runUntilSettled (1000), 0) << "the run never ended";
    ASSERT_EQ (harness.processor.assistantState, 5);
}

// How the run ended: within tolerance, after four passes, or at a threshold limit. Returns
// true for the first, after which the output must meet the target.
bool checkEnding (const XeloMasterProcessor& processor, float target)
{
    const bool met = std::abs (processor.lastPassLufs - target) <= 0.25f;
    const float threshold = processor.parameters.getRawParameterValue ("max_threshold")->load();
    const bool atLimit = threshold <= -23.9f || threshold >= -0.05f;
    EXPECT_TRUE (met || processor.assistantPass == 4 || atLimit)
        << "measured " << processor.lastPassLufs << ", passes " << processor.assistantPass << ", threshold " << threshold;
    return met;
}

// Ten seconds of output after the run, a second after its last threshold change, measured independently.
double loudnessAfterwards (AssistantHarness& harness)
{
    harness.play (48000);
    harness.recorded = {};
    harness.recording = true;
    harness.play (10 * 48000);
    harness.recording = false;
    return referenceLoudness (harness.recorded.left, harness.recorded.right, AssistantHarness::defaultRate);
}

struct Run
{
    int profile;
    bool kick; // the kick-and-bass loop instead of the shaped noise
};

std::string runName (const testing::TestParamInfo<Run>& info)
{
    return "Profile" + std::to_string (info.param.profile) + (info.param.kick ? "KickAndBass" : "ShapedNoise");
}

class ListenRun : public testing::TestWithParam<Run>
{
};
} // namespace

TEST_P (ListenRun, SetsTheChainAndMeetsTheTargetLoudness)
{
    const auto& profile = getTechnoProfiles()[(size_t) GetParam().profile];
    AssistantHarness harness;
    harness.material = GetParam().kick ? kickLoop() : trackFor (profile.curve, octaveOffsets, 20 + GetParam().profile);
    listen (harness, GetParam().profile);
    const auto& processor = harness.processor;

    // The input meter agrees with the independent reading of the material.
    EXPECT_NEAR (processor.assistantSourceLufs, sourceLufs, 0.2f);
    const float src = processor.assistantSourceLufs;

    std::vector<std::pair<juce::String, float>> expected {
        { "eq_on", 1.0f }, { "eq1_type", 3.0f }, { "eq1_freq", profile.vinyl ? 30.0f : 22.0f }, { "eq8_on", 0.0f },
        { "le_on", 1.0f }, { "le_punch", profile.lowEndPunch }, { "le_sustain", profile.lowEndSustain },
        { "le_harm", profile.lowEndHarmonics }, { "dyn_on", 1.0f }, { "dyn_knee", 10.0f },
        { "dyn1_thresh", src - 2.0f }, { "dyn2_thresh", src - 4.0f }, { "dyn3_thresh", src - 10.0f },
        { "dyn2_ratio", profile.dynamicsRatio }, { "img_on", 1.0f }, { "img2_width", profile.midWidth },
        { "img3_width", profile.highWidth }, { "img_mono_on", 1.0f }, { "img_mono_freq", profile.monoBelowHz },
        { "clip_on", profile.clipAmount > 0.0f ? 1.0f : 0.0f }, { "clip_soft", profile.clipSoftness },
        { "max_on", 1.0f }, { "max_ceiling", profile.ceilingDb }, { "max_truepeak", 1.0f }, { "max_mode", 0.0f },
        { "max_release", profile.targetLufs > -9.5f ? 60.0f : 100.0f },
    };
    if (! GetParam().kick)
    {
        // What the track's known balance asks of the equaliser, the low end and the exciter.
        const bool bonus = ! profile.vinyl;
        expected.insert (expected.end(), { { "eq2_gain", -1.5f }, { "eq3_gain", 0.5f }, { "eq5_gain", -0.25f },
                                           { "eq7_gain", profile.vinyl ? 1.0f : 1.8f }, { "le_sub", -0.75f },
                                           { "exc3_amount", profile.exciterAmount + (bonus ? 10.0f : 0.0f) } });
    }
    for (const auto& [identifier, value] : expected)
        EXPECT_NEAR (harness.value (identifier), value, identifier.contains ("gain") || identifier == "le_sub" ? 0.35f : 0.06f)
            << identifier;

    EXPECT_TRUE (processor.assistantMessage.startsWith (profile.name + " done.")
                 || processor.assistantMessage.startsWith ("Done, but"))
        << processor.assistantMessage;
    EXPECT_TRUE (processor.assistantReport[processor.assistantReport.size() - (profile.targetLufs > -10.0f ? 2 : 1)]
                     .startsWith ("Loudness: limiter threshold "));

    if (checkEnding (processor, profile.targetLufs))
    {
        EXPECT_NEAR (loudnessAfterwards (harness), profile.targetLufs, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryProfile, ListenRun,
                          testing::Values (Run { 0, false }, Run { 1, false }, Run { 2, false }, Run { 3, false },
                                           Run { 4, false }, Run { 5, false }, Run { 6, false }, Run { 7, false },
                                           Run { 8, false }, Run { 9, false }, Run { 0, true }, Run { 1, true },
                                           Run { 5, true }, Run { 9, true }),
                          runName);

TEST (CaptureRun, StoresTheReferenceAndListeningMatchesIt)
{
    // A finished track with the Melodic Techno balance at -10.5 LUFS.
    const auto& melodic = getTechnoProfiles()[3];
    AssistantHarness harness;
    const float none[bands::octaveCount] {};
    harness.material = trackFor (melodic.curve, none, 7);
    scaleTo (harness.material, -10.5, AssistantHarness::defaultRate);
    harness.play (48000);

    auto& processor = harness.processor;
    processor.startReferenceCapture();
    ASSERT_GT (harness.runUntilSettled (300), 0);
    EXPECT_EQ (processor.assistantAnalyzer.frames, 200);
    EXPECT_EQ (processor.assistantTarget, capturedReference);
    EXPECT_NEAR (processor.referenceLufs, -10.5f, 0.2f);
    // The stored curve is the track's balance relative to its 250 Hz to 2 kHz octaves.
    const float mids = (melodic.curve[3] + melodic.curve[4] + melodic.curve[5] + melodic.curve[6]) / 4.0f;
    for (int j = 0; j < bands::octaveCount; ++j)
        EXPECT_NEAR (processor.referenceCurve[j], melodic.curve[j] - mids, 0.5f) << j;

    // The user's track then goes to the reference's loudness and balance.
    harness.material = trackFor (melodic.curve, octaveOffsets, 8);
    listen (harness, capturedReference);
    EXPECT_TRUE (processor.assistantReport[0].contains (" dB more than your reference track. Low shelf at 90 Hz -1."))
        << processor.assistantReport[0];
    EXPECT_TRUE (processor.assistantMessage.startsWith ("Captured reference done.")) << processor.assistantMessage;
    if (checkEnding (processor, processor.referenceLufs))
    {
        EXPECT_NEAR (loudnessAfterwards (harness), processor.referenceLufs, 0.5);
    }
}
