#pragma once

#include "processor/dsp/Decibels.h"
#include "processor/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
// A fast and a slow envelope follower, each with a hold, whose ratio tells a start
// (fast above slow) from a tail (fast below slow); the ratio scaled by the attack and
// sustain amounts becomes a smoothed shaping gain in dB. Low End and Transients use it.
struct TransientDetector
{
    float fastEnvelope = 1.0e-6f, slowEnvelope = 1.0e-6f;
    float gainDb = 0.0f;
    float fastAttack = 0.0f, fastRelease = 0.0f, slowAttack = 0.0f, slowRelease = 0.0f;
    int hold = 0;
    int fastHoldCount = 0, slowHoldCount = 0;

    void prepare (double sampleRate, double fastReleaseMs, double slowReleaseMs, double holdMs) noexcept
    {
        reset();
        fastAttack = onePoleCoefficient (0.0003, sampleRate);
        fastRelease = onePoleCoefficient (fastReleaseMs * 0.001, sampleRate);
        slowAttack = onePoleCoefficient (0.020, sampleRate);
        slowRelease = onePoleCoefficient (slowReleaseMs * 0.001, sampleRate);
        hold = (int) (holdMs * sampleRate / 1000.0); // in this order 3 ms at 48 kHz is exactly 144, not 143
    }

    void reset() noexcept
    {
        fastEnvelope = slowEnvelope = 1.0e-6f;
        gainDb = 0.0f;
        fastHoldCount = slowHoldCount = 0;
    }

    // A bad sample must not leave the followers stuck at NaN or infinity.
    void resetIfNotFinite() noexcept
    {
        if (! (std::isfinite (fastEnvelope) && std::isfinite (slowEnvelope) && std::isfinite (gainDb)))
            reset();
    }

    // One detector value (0 or more); returns the gain factor and leaves the smoothed
    // gain in dB in gainDb.
    float run (float x, float attackAmount, float sustainAmount, float smoothing) noexcept
    {
        const float d = x + 1.0e-7f; // silence still gives a finite ratio
        follow (fastEnvelope, fastHoldCount, d, fastAttack, fastRelease);
        follow (slowEnvelope, slowHoldCount, d, slowAttack, slowRelease);

        const float target = shapeTargetDb (fastEnvelope / slowEnvelope, attackAmount, sustainAmount);
        gainDb = onePoleStep (gainDb, target, smoothing);
        return gainDb == 0.0f ? 1.0f : decibelsToGain (gainDb);
    }

    // The shaping target of an envelope ratio, its level clamped to +-12 dB. The logarithm is
    // skipped where its outcome is certain: a ratio well past the clamp, or no amount on the
    // ratio's side (a zero target of either sign leaves the smoothing the same).
    static float shapeTargetDb (float ratio, float attackAmount, float sustainAmount) noexcept
    {
        constexpr float clampRatio = 3.9815f; // a little above 10^(12/20)
        float ratioDb;
        if (ratio > clampRatio)
            ratioDb = 12.0f;
        else if (ratio < 1.0f / clampRatio)
            ratioDb = -12.0f;
        else if (ratio > 1.0f ? attackAmount == 0.0f : ratio <= 1.0f && sustainAmount == 0.0f) // NaN goes on
            return 0.0f;
        else
            ratioDb = std::clamp (20.0f * std::log10 (ratio), -12.0f, 12.0f);

        const float shape = ratioDb > 0.0f ? attackAmount * ratioDb : sustainAmount * -ratioDb;
        return std::clamp (0.8f * shape, -9.0f, 9.0f);
    }

private:
    // Rising: attack and a new hold. Falling: the hold runs out, then the release. Written as
    // selections, since whether a sample rises above the envelope is close to a coin toss.
    void follow (float& envelope, int& holdCount, float d, float attack, float release) const noexcept
    {
        const bool rising = d > envelope;
        const bool holding = ! rising && holdCount >= 1;
        const float moved = onePoleStep (envelope, d, rising ? attack : release);
        envelope = holding ? envelope : moved;
        holdCount = rising ? hold : (holding ? holdCount - 1 : holdCount);
    }
};
}
