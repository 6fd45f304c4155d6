#pragma once

#include "processor/DisplayFeed.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace xelo::test
{
// What the audio thread leaves in the display feed between two editor ticks, for the tests and
// the benchmarks of the window (so it uses no test framework): new frames in both rings, and
// every meter of the feed raised to a level that moves from tick to tick, so that no page is
// left at rest. A meter added to the feed belongs here too.
class FakeAudio
{
public:
    static constexpr int framesPerTick = 1455; // 33 ms at 44.1 kHz

    explicit FakeAudio (DisplayFeed& displayFeed) : feed (displayFeed) {}

    void betweenTicks()
    {
        ++ticks;
        // A kick-like 55 Hz tone over noise, wider on one side.
        for (int i = 0; i < framesPerTick; ++i)
        {
            const auto tone = (float) (0.4 * std::sin (0.0078 * (double) (ticks * framesPerTick + i)));
            left[i] = tone + random.nextFloat() * 0.2f - 0.1f;
            right[i] = 0.7f * tone + random.nextFloat() * 0.2f - 0.1f;
        }
        feed.inputScope.write (left, right, framesPerTick);
        feed.outputScope.write (right, left, framesPerTick);

        const float level = 0.2f + 0.7f * (float) (ticks % 7) / 7.0f;
        for (int i = 0; i < 4; ++i)
            feed.peakHolds[i].raise (level * (1.0f - 0.1f * (float) i));
        feed.outputLoudness.momentary.store (-9.0f - level);
        feed.outputLoudness.shortTerm.store (-9.5f);
        feed.outputLoudness.integrated.store (-10.0f);
        feed.outputLoudness.truePeak.store (level);

        for (auto& meter : feed.equalizerMovement)
            meter.raiseMagnitude (6.0f * level - 3.0f);
        feed.lowEndActivity.raise (4.0f * level);
        for (int band = 0; band < 3; ++band)
        {
            feed.dynamicsReduction[band].raise (4.0f * level);
            feed.dynamicsDetectorPeak[band].raise (0.5f * level);
            feed.transientsActivity[band].raiseMagnitude (band == 1 ? -5.0f * level : 5.0f * level);
        }
        feed.clipperOverCeiling.raise (2.0f * level);
        feed.maximizerReduction.raise (3.0f * level);
        feed.tapeSaturation.raise (0.5f * level);
        feed.vintageReduction.raise (4.0f * level);
        for (auto& reduction : feed.resonanceReductions)
            reduction.store (6.0f * level * random.nextFloat(), std::memory_order_relaxed);
    }

private:
    DisplayFeed& feed;
    juce::Random random { 7 };
    long ticks = 0;
    float left[framesPerTick] {}, right[framesPerTick] {};
};
}
