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
    static constexpr int maxRun = 128;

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

    // For each of Bands detectors, n detector values (0 or more, n at most maxRun) into n gain
    // factors, with the smoothed gain in dB of every sample in gainsDb. The followers and the
    // smoothing run sample by sample, the detectors side by side so that none waits on its own
    // last step; the conversions between ratios, decibels and factors run a vector of samples
    // at a time.
    template <typename Functions, int Bands>
    static void run (TransientDetector* const (&detectors)[Bands], const float* const (&x)[Bands], int n,
                     const float (&attackAmounts)[Bands], const float (&sustainAmounts)[Bands], float smoothing,
                     float* const (&factors)[Bands], float* const (&gainsDb)[Bands]) noexcept
    {
        static_assert (Bands >= 1 && Bands <= 4, "one lane of each half per detector");
        using simd::Float4;
        using simd::Float8;
        using simd::Int8;

        // The fast followers of the detectors in the first four lanes, the slow ones in the
        // other four: one vector step moves them all. Unused lanes follow a steady 1.
        Float8 envelope = simd::broadcast (1.0f), attack {}, release {};
        Int8 holdCount {}, hold {};
        for (int b = 0; b < Bands; ++b)
        {
            const auto& d = *detectors[b];
            envelope[b] = d.fastEnvelope;
            envelope[4 + b] = d.slowEnvelope;
            attack[b] = d.fastAttack;
            attack[4 + b] = d.slowAttack;
            release[b] = d.fastRelease;
            release[4 + b] = d.slowRelease;
            holdCount[b] = d.fastHoldCount;
            holdCount[4 + b] = d.slowHoldCount;
            hold[b] = hold[4 + b] = d.hold;
        }

        alignas (32) float values[Bands][maxRun + simd::floatLanes];
        for (int i = 0; i < n; ++i)
        {
            Float8 level = simd::broadcast (1.0f);
            for (int b = 0; b < Bands; ++b)
                level[b] = level[4 + b] = x[b][i] + 1.0e-7f; // silence still gives a finite ratio

            // Rising: attack and a new hold. Falling: the hold runs out, then the release.
            const Int8 rising = level > envelope;
            const Int8 holding = ~rising & (holdCount >= 1);
            const Float8 moved = onePoleStep (envelope, level, rising ? attack : release);
            envelope = holding ? envelope : moved;
            holdCount = rising ? hold : (holding ? holdCount - 1 : holdCount);

            const Float4 ratio = Float4 { envelope[0], envelope[1], envelope[2], envelope[3] }
                               / Float4 { envelope[4], envelope[5], envelope[6], envelope[7] };
            for (int b = 0; b < Bands; ++b)
                values[b][i] = ratio[b];
        }

        for (int b = 0; b < Bands; ++b)
        {
            auto& d = *detectors[b];
            d.fastEnvelope = envelope[b];
            d.slowEnvelope = envelope[4 + b];
            d.fastHoldCount = holdCount[b];
            d.slowHoldCount = holdCount[4 + b];
        }

        for (int b = 0; b < Bands; ++b)
        {
            std::fill (values[b] + n, values[b] + n + simd::floatLanes, 1.0f);
            for (int i = 0; i < n; i += simd::floatLanes)
                simd::store (values[b] + i, shapeTargetDb<Functions> (simd::load (values[b] + i), attackAmounts[b], sustainAmounts[b]));
        }

        Float4 gain {};
        for (int b = 0; b < Bands; ++b)
            gain[b] = detectors[b]->gainDb;
        for (int i = 0; i < n; ++i)
        {
            Float4 target {};
            for (int b = 0; b < Bands; ++b)
                target[b] = values[b][i];
            gain = onePoleStep (gain, target, smoothing);
            for (int b = 0; b < Bands; ++b)
                values[b][i] = gainsDb[b][i] = gain[b];
        }
        for (int b = 0; b < Bands; ++b)
            detectors[b]->gainDb = gain[b];

        for (int b = 0; b < Bands; ++b)
        {
            for (int i = 0; i < n; i += simd::floatLanes)
            {
                const simd::Float8 g = simd::load (values[b] + i);
                const simd::Float8 factor = decibelsToGain<Functions> (g);
                simd::store (values[b] + i, g == 0.0f ? 1.0f : factor);
            }
            std::copy (values[b], values[b] + n, factors[b]);
        }
    }

    // One detector value (0 or more); returns the gain factor and leaves the smoothed gain in dB
    // in gainDb.
    float run (float x, float attackAmount, float sustainAmount, float smoothing) noexcept
    {
        float factor = 1.0f, smoothedDb = 0.0f;
        TransientDetector* const self[1] { this };
        const float* const input[1] { &x };
        const float attack[1] { attackAmount }, sustain[1] { sustainAmount };
        float* const factorOut[1] { &factor };
        float* const gainOut[1] { &smoothedDb };
        if (usingExactComputation())
            run<LibraryFunctions> (self, input, 1, attack, sustain, smoothing, factorOut, gainOut);
        else
            run<ApproximateFunctions> (self, input, 1, attack, sustain, smoothing, factorOut, gainOut);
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

};
}
