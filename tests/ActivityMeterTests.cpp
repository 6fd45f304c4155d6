#include "processor/meters/ActivityMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using xelo::ActivityMeter;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

enum class Keep
{
    largest,
    largestMagnitude
};

void raise (ActivityMeter& meter, Keep keep, float value)
{
    if (keep == Keep::largest)
        meter.raise (value);
    else
        meter.raiseMagnitude (value);
}
}

TEST (ActivityMeter, KeepsTheExtremeUntilTaken)
{
    struct Case
    {
        const char* what;
        Keep keep;
        std::vector<float> raises;
        float taken;
    };
    const Case cases[] = {
        { "the larger value", Keep::largest, { 0.5f, 0.2f, 0.4f }, 0.5f },
        { "a later larger value", Keep::largest, { 0.2f, 0.5f }, 0.5f },
        { "a NaN raises nothing", Keep::largest, { 0.3f, notANumber }, 0.3f },
        { "a NaN first raises nothing", Keep::largest, { notANumber, 0.3f }, 0.3f },
        { "below zero never shows", Keep::largest, { -2.0f }, 0.0f },
        { "a cut larger than the boost", Keep::largestMagnitude, { 3.0f, -4.0f, 1.0f }, -4.0f },
        { "the first of equal magnitudes", Keep::largestMagnitude, { 3.0f, -3.0f }, 3.0f },
        { "a NaN moves nothing", Keep::largestMagnitude, { -2.0f, notANumber }, -2.0f },
    };

    for (const auto& c : cases)
    {
        ActivityMeter meter;
        for (const float v : c.raises)
            raise (meter, c.keep, v);
        EXPECT_EQ (meter.peek(), c.taken) << c.what;
        EXPECT_EQ (meter.take(), c.taken) << c.what;
        EXPECT_EQ (meter.take(), 0.0f) << c.what << ": a take starts again from zero";
    }
}

// The audio thread raises while the interface takes. A raise that read the held value just before
// a take must not write that value back: the same extreme would be shown twice. Falling values
// are where a load followed by a store of the larger one does exactly that; rising values check
// that no raise made after a take is lost.
TEST (ActivityMeter, RaisesRacingATakeNeverBringBackATakenValue)
{
    struct Case
    {
        const char* what;
        Keep keep;
        float sign;
        bool rising;
    };
    const Case cases[] = {
        { "falling values", Keep::largest, 1.0f, false },
        { "rising values", Keep::largest, 1.0f, true },
        { "falling cuts", Keep::largestMagnitude, -1.0f, false },
        { "rising boosts", Keep::largestMagnitude, 1.0f, true },
    };
    constexpr int raises = 1 << 21;

    for (const auto& c : cases)
    {
        // Whole numbers below 2^24, exact in float; each value is raised once.
        const auto valueOf = [&c] (int k) { return c.sign * (float) (c.rising ? 1 + k : raises - k); };

        ActivityMeter meter;
        std::atomic<bool> started { false }, done { false };
        std::vector<float> taken;
        taken.reserve (raises);

        std::thread taker ([&] {
            started = true;
            while (! done)
                if (const float v = meter.take(); v != 0.0f)
                    taken.push_back (v);
        });

        while (! started) {}
        for (int k = 0; k < raises; ++k)
            raise (meter, c.keep, valueOf (k));
        done = true;
        taker.join();
        if (const float v = meter.take(); v != 0.0f)
            taken.push_back (v);

        ASSERT_FALSE (taken.empty()) << c.what;
        int repeated = 0;
        for (size_t i = 1; i < taken.size(); ++i)
        {
            const float before = std::abs (taken[i - 1]), now = std::abs (taken[i]);
            if (c.rising ? ! (now > before) : ! (now < before))
                ++repeated;
        }
        EXPECT_EQ (repeated, 0) << c.what << ": " << taken.size() << " takes";
        if (c.rising)
        {
            EXPECT_EQ (taken.back(), valueOf (raises - 1)) << c.what << ": the last raise is kept";
        }
    }
}
