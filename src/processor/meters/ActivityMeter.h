#pragma once

#include <atomic>
#include <cmath>

namespace xelo
{
// The extreme of a value since the user interface last took it: the audio thread raises it,
// the interface takes it with an exchange against zero. The raise is a compare-exchange, so a
// take that falls between the raise's read and its write is never undone: each extreme is
// taken once, and one measured after a take is never lost.
class ActivityMeter
{
public:
    // Keeps the larger of the held value and this one.
    void raise (float value) noexcept
    {
        if (std::isnan (value))
            return;
        float held = extreme.load();
        while (! (held >= value) && ! extreme.compare_exchange_weak (held, value)) {}
    }

    // Keeps the signed value of the larger magnitude, for meters that show a boost or a cut.
    void raiseMagnitude (float value) noexcept
    {
        if (std::isnan (value))
            return;
        float held = extreme.load();
        while (! (std::abs (held) >= std::abs (value)) && ! extreme.compare_exchange_weak (held, value)) {}
    }

    // The extreme since the last take; the meter starts again from zero.
    float take() noexcept { return extreme.exchange (0.0f); }

    // The held value, left in place.
    float peek() const noexcept { return extreme.load(); }

    void reset() noexcept { extreme.store (0.0f); }

    // What a meter on screen shows after a take: a reading of larger magnitude takes over at
    // once, anything else leaves the shown value falling by decay per tick.
    static float hold (float shown, float taken, float decay) noexcept
    {
        return std::abs (taken) > std::abs (shown) ? taken : shown * decay;
    }

private:
    std::atomic<float> extreme { 0.0f };
    static_assert (std::atomic<float>::is_always_lock_free);
};
}
