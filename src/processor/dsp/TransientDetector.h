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
    // Longest run that run() takes at once.
    static constexpr int maxRun = 64;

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

    // n detector values (0 or more, n at most maxRun) into n gain factors, with the smoothed gain
    // in dB of every sample in gainsDb. The followers and the smoothing run sample by sample; the
    // conversions between ratios, decibels and factors run a vector of samples at a time.
    template <typename Functions>
    void run (const float* x, int n, float attackAmount, float sustainAmount, float smoothing, float* factors,
              float* gainsDb) noexcept
    {
        alignas (32) float values[maxRun + simd::floatLanes];
        for (int i = 0; i < n; ++i)
        {
            const float d = x[i] + 1.0e-7f; // silence still gives a finite ratio
            follow (fastEnvelope, fastHoldCount, d, fastAttack, fastRelease);
            follow (slowEnvelope, slowHoldCount, d, slowAttack, slowRelease);
            values[i] = fastEnvelope / slowEnvelope;
        }
        std::fill (values + n, values + n + simd::floatLanes, 1.0f);

        for (int i = 0; i < n; i += simd::floatLanes)
            simd::store (values + i, shapeTargetDb<Functions> (simd::load (values + i), attackAmount, sustainAmount));

        for (int i = 0; i < n; ++i)
        {
            gainDb = onePoleStep (gainDb, values[i], smoothing);
            values[i] = gainDb;
            gainsDb[i] = gainDb;
        }

        for (int i = 0; i < n; i += simd::floatLanes)
        {
            const simd::Float8 g = simd::load (values + i);
            const simd::Float8 factor = decibelsToGain<Functions> (g);
            simd::store (values + i, g == 0.0f ? 1.0f : factor);
        }
        std::copy (values, values + n, factors);
    }

    // One detector value (0 or more); returns the gain factor and leaves the smoothed gain in dB
    // in gainDb.
    float run (float x, float attackAmount, float sustainAmount, float smoothing) noexcept
    {
        float factor = 1.0f, smoothedDb = 0.0f;
        if (usingLibraryFunctions())
            run<LibraryFunctions> (&x, 1, attackAmount, sustainAmount, smoothing, &factor, &smoothedDb);
        else
            run<ApproximateFunctions> (&x, 1, attackAmount, sustainAmount, smoothing, &factor, &smoothedDb);
        return factor;
    }

    // The shaping target of an envelope ratio, its level clamped to +-12 dB. Value is a float or
    // a vector of them.
    template <typename Functions, typename Value>
    static Value shapeTargetDb (Value ratio, float attackAmount, float sustainAmount) noexcept
    {
        constexpr float clampRatio = 3.9815f; // a little above 10^(12/20); beyond it the logarithm is certain
        const Value db = 20.0f * Functions::log10 (ratio);
        Value ratioDb = db < -12.0f ? -12.0f : (12.0f < db ? 12.0f : db);
        ratioDb = ratio > clampRatio ? 12.0f : ratioDb;
        ratioDb = ratio < 1.0f / clampRatio ? -12.0f : ratioDb;

        const Value shape = ratioDb > 0.0f ? attackAmount * ratioDb : sustainAmount * -ratioDb;
        const Value target = 0.8f * shape;
        return target < -9.0f ? -9.0f : (9.0f < target ? 9.0f : target);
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
