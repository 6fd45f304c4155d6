#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace xelo
{
// A filter edge that follows where it is set in log frequency, one step every stepSamples, so
// that a redesign under running filter states never jumps far enough to be heard. It moves at
// once the first time, and from or to a value no glide can pass through.
struct EdgeGlide
{
    static constexpr int stepSamples = 32;
    static constexpr double timeConstantSeconds = 0.02;

    float now = -1.0f; // where the filters are designed; not placed while not positive
    float target = -1.0f;
    bool moving = false;
    double keep = 0.0; // of the log distance left, per step; 0 before prepare: one step arrives

    void prepare (double sampleRate) noexcept
    {
        keep = sampleRate > 0.0 ? std::exp (-stepSamples / (timeConstantSeconds * sampleRate)) : 0.0;
        now = -1.0f;
        target = -1.0f;
        moving = false;
    }

    void setTarget (float hz) noexcept
    {
        target = hz;
        if (canGlide (now) && canGlide (hz))
        {
            moving = now != hz;
            return;
        }
        now = hz;
        moving = false;
    }

    // A step closer; the last one lands exactly on the target.
    void step() noexcept
    {
        const double left = std::log ((double) now / (double) target) * keep;
        if (std::abs (left) < 1.0e-4)
            settle();
        else
            now = (float) ((double) target * std::exp (left));
    }

    void settle() noexcept
    {
        now = target;
        moving = false;
    }

    static bool canGlide (float hz) noexcept { return hz > 0.0f && hz < std::numeric_limits<float>::infinity(); }

    // n samples in pieces that end where the next step falls: step (start) moves the edges and
    // redesigns before sample start, run (start, count) processes a piece. samplesToStep carries
    // over between calls, so the steps keep their pace whatever the block sizes.
    template <typename Step, typename Run>
    static void runInSteps (int& samplesToStep, int n, Step&& step, Run&& run) noexcept
    {
        for (int start = 0; start < n;)
        {
            if (samplesToStep <= 0)
            {
                step (start);
                samplesToStep = stepSamples;
            }
            const int count = std::min (n - start, samplesToStep);
            run (start, count);
            samplesToStep -= count;
            start += count;
        }
    }
};
}
