/*
 * Checks the analysis that turns a whole stereo track into band levels and a loudness. Synthetic
 * techno music is fed to it in chunks, and finish() gives the result: the levels come from the
 * loudest ten seconds, the loudness from the whole track. The levels are compared as octave curves
 * with those of the loud part alone, and the loudness with libebur128's. Further tests vary the
 * chunk size, the track's length and the energies from which the loudest stretch is picked.
 */
#include "TechnoTrack.h"

#include "assistant/OctaveLevels.h"
#include "assistant/ReferenceCurve.h"
#include "assistant/ReferenceFileAnalysis.h"

#include <ebur128.h>
#include <gtest/gtest.h>

using namespace xelo;
using namespace xelo::test;

namespace
{
constexpr double rate = 48000.0;

// A last piece shorter than `chunk` is passed at its own length, so that every sample goes in
// once. `chunk` must be above zero, or the loop would never move on.
ReferenceFileAnalysis::Result analyse (const Stereo& music, int chunk)
{
    ReferenceFileAnalysis analysis (rate);
    for (int start = 0; start < music.size(); start += chunk)
        analysis.process (music.left.data() + start, music.right.data() + start, std::min (chunk, music.size() - start));
    return analysis.finish();
}

bands::OctaveLevels curveOf (const bands::Levels& levels) { return bands::referenceCurve (bands::octaveLevels (levels)); }

// Measures the track straight with libebur128, which takes the two channels interleaved, left
// sample first.
double independentLoudness (const Stereo& music)
{
    auto* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved ((size_t) music.size() * 2);
    for (int i = 0; i < music.size(); ++i)
    {
        interleaved[(size_t) (2 * i)] = music.left[(size_t) i];
        interleaved[(size_t) (2 * i + 1)] = music.right[(size_t) i];
    }
    ebur128_add_frames_float (state, interleaved.data(), (size_t) music.size());
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}
} // namespace

TEST (ReferenceFileAnalysis, TheBalanceIsTheLoudPassagesAndTheLoudnessTheWholeFiles)
{
    // A drop between two long breakdowns: the pad alone, far fuller in the mids and with no kick.
    const auto track = technoTrack (rate, { { 6, false, false, false, true }, { 8, true, true, true, false }, { 6, false, false, false, true } });
    const auto drop = technoDrop (rate, 8);
    const auto result = analyse (track, 4096);
    const auto alone = analyse (drop, 4096);

    EXPECT_EQ (result.frames, 117); // 10 s of frames every 85.3 ms
    const auto curve = curveOf (result.levels), dropCurve = curveOf (alone.levels);
    for (int j = 0; j < bands::octaveCount; ++j)
        EXPECT_NEAR (curve[(size_t) j], dropCurve[(size_t) j], 0.3f) << j;

    // The whole file's average is another balance.
    bands::Analyzer everything;
    // The same half-overlapping frames of the mono mix, taken over the breakdowns as well. If the
    // analysis averaged those too, its first octave would miss the drop's by more than 2 dB and
    // the comparison above would fail.
    const int length = bands::frameLength (rate);
    std::vector<float> mono ((size_t) length);
    for (int start = 0; start + length <= track.size(); start += length / 2)
    {
        for (int i = 0; i < length; ++i)
            mono[(size_t) i] = 0.5f * (track.left[(size_t) (start + i)] + track.right[(size_t) (start + i)]);
        everything.add (mono.data(), length, rate);
    }
    EXPECT_GT (std::abs (curveOf (bands::bandLevels (everything))[0] - dropCurve[0]), 2.0f);

    EXPECT_NEAR (result.integratedLufs, independentLoudness (track), 0.1);
}

TEST (ReferenceFileAnalysis, PiecesOfAnyLengthGiveTheSameAnalysis)
{
    // Rising by 6 dB, so that the loudest 10 s are the last, and no other stretch comes close.
    auto music = technoDrop (rate, 12);
    for (int i = 0; i < music.size(); ++i)
    {
        // The gain climbs from 0 dB to just under 6 dB and the 0.5 takes 6 dB off again, so the
        // music ends close to the drop's own level and starts 6 dB below it.
        const auto gain = (float) std::pow (10.0, 6.0 * i / music.size() / 20.0);
        music.left[(size_t) i] *= 0.5f * gain;
        music.right[(size_t) i] *= 0.5f * gain;
    }

    const auto whole = analyse (music, music.size());
    // The sizes cover single samples, pieces that straddle the frame edges, exactly half a frame
    // and some twelve frames at once.
    for (const int chunk : { 1, 7, 4096, 100000 })
    {
        const auto pieces = analyse (music, chunk);
        EXPECT_EQ (pieces.frames, whole.frames) << chunk;
        EXPECT_NEAR (pieces.integratedLufs, whole.integratedLufs, 1.0e-3f) << chunk;
        for (int band = 0; band < bands::bandCount; ++band)
            EXPECT_NEAR (pieces.levels[(size_t) band], whole.levels[(size_t) band], 1.0e-3f) << chunk << " band " << band;
    }
}

TEST (ReferenceFileAnalysis, AFileShorterThanThePassageCountsWhole)
{
    const auto music = technoDrop (rate, 4); // 7.68 s
    const auto result = analyse (music, 4096);
    const int length = bands::frameLength (rate);
    // One frame at the start and one more for each half frame that still fits: (368640 - 8192) /
    // 4096 + 1 = 89.
    EXPECT_EQ (result.frames, (music.size() - length) / (length / 2) + 1);

    // Shorter than a frame: nothing to judge.
    Stereo blip { std::vector<float> (music.left.begin(), music.left.begin() + 8000),
                  std::vector<float> (music.right.begin(), music.right.begin() + 8000) };
    const auto tooShort = analyse (blip, 4096);
    EXPECT_EQ (tooShort.frames, 0);
}

TEST (ReferenceFileAnalysis, TheLoudestStretchIsTheFirstOfTheLoudest)
{
    struct Case
    {
        std::vector<float> energies;
        size_t length, first;
    };
    // The sum of `length` neighbours decides. For { 6, 1, 1, 5, 5 } the sums are 7, 2, 6 and 10,
    // so the answer is 3; for four ones they are 2, 2 and 2, and the first is kept.
    const Case cases[] {
        { { 1, 1, 1, 1 }, 2, 0 },        // equals: the earliest
        { { 1, 1, 5, 5, 1 }, 2, 2 },
        { { 1, 1, 1, 4, 4 }, 2, 3 },     // at the end
        { { 6, 1, 1, 5, 5 }, 2, 3 },     // one loud block is not a loud stretch
        { { 3, 3 }, 2, 0 },              // no more blocks than the stretch
        { {}, 100, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReferenceFileAnalysis::loudestStretch (c.energies, c.length), c.first) << c.energies.size() << " " << c.length;
}
