/*
 * Applies a correction curve as a chain of bell filters. handOver stores new gains under a lock
 * and raises a version number; process notices the new version or a changed amount and rebuilds
 * the sections itself, so the filters are not redesigned in the middle of a block. Only bells with
 * an audible gain enter activeIndices, and the filter loops run over that list.
 */
#include "processor/modules/MatchEq.h"

#include "processor/dsp/SectionChain.h"
#include "processor/dsp/ChannelMode.h"

#include <cmath>

namespace xelo
{
namespace
{
// Below this a bell is inaudible and not worth its cost.
constexpr float minGainDb = 0.02f;
constexpr double bellQ = 1.6;
}

float MatchEq::centreFrequency (int k) noexcept
{
    // The centres lie two thirds of an octave apart around k = 8 at 1000 Hz: k = 9 gives about
    // 1587 Hz and k = 0 about 25 Hz.
    return 1000.0f * std::pow (2.0f, (float) (2 * k - 16) / 3.0f);
}

void MatchEq::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    clearStates();
    resting = false;
    // Forgets what the sections were built from, so that the next process designs them for the new
    // rate.
    appliedVersion = -1;
    appliedAmount = -1.0f;
}

void MatchEq::setParameters (float amountPercent, int channelMode) noexcept
{
    amount = amountPercent * 0.01f;
    applyChannelMode (*this, channelMode);
}

void MatchEq::handOver (const std::array<float, numSections>& gainsDb)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    for (int k = 0; k < numSections; ++k)
        pendingGains[k] = gainsDb[(size_t) k];
    // Raised while the lock is held, so rebuild, which runs under the same lock, reads a version
    // that belongs to the gains it copies.
    pendingVersion.fetch_add (1);
}

void MatchEq::clearStates() noexcept
{
    for (int k = 0; k < numSections; ++k)
    {
        leftSections[k].reset();
        rightSections[k].reset();
    }
}

void MatchEq::rebuild() noexcept
{
    // A NaN or infinite gain would spoil the filter's coefficients, so it counts as flat.
    for (int k = 0; k < numSections; ++k)
        appliedGains[k] = std::isfinite (pendingGains[k]) ? pendingGains[k] : 0.0f;
    appliedVersion = pendingVersion.load();
    appliedAmount = amount;
    activeCount = 0;

    for (int k = 0; k < numSections; ++k)
    {
        const float g = appliedGains[k] * amount;
        const float fc = centreFrequency (k);
        // At 50 percent a gain of 0.03 dB shrinks to 0.015 and is dropped. Centres close to half
        // the sample rate are left out too: at 44100 Hz the limit is 19845 Hz.
        if (std::abs (g) < minGainDb || (double) fc >= 0.45 * sampleRate)
            continue;

        BiquadCoeffs c;
        c.make (EqType::bell, sampleRate, fc, bellQ, g);
        leftSections[k].coeffs = c;
        rightSections[k].coeffs = c;
        activeIndices[activeCount++] = k;
    }
}

void MatchEq::process (float* left, float* right, int n) noexcept
{
    if (pendingVersion.load() != appliedVersion || amount != appliedAmount)
    {
        // Never wait here: with the lock busy the present sections serve one more block.
        if (lock.tryEnter())
        {
            rebuild();
            lock.exit();
        }
    }

    if (resting)
    {
        // What the filters still held from before the pause would otherwise ring into the new
        // signal.
        clearStates();
        resting = false;
    }

    if (processFirst && processSecond)
    {
        // Both paths through every section as a wavefront: the same sums as one section over
        // the block at a time, but the sections no longer wait on each other.
        BiquadSection* first[numSections];
        BiquadSection* second[numSections];
        for (int a = 0; a < activeCount; ++a)
        {
            first[a] = &leftSections[activeIndices[a]];
            second[a] = &rightSections[activeIndices[a]];
        }
        SectionChain<numSections> chain (first, second, activeCount);
        auto kernel = [&] { chain.process (left, right, n); };
        simd::run (kernel);
        return;
    }

    for (int path = 0; path < 2; ++path)
    {
        // A path that is switched off keeps its samples untouched, and its filter states stand
        // still.
        if (! (path == 0 ? processFirst : processSecond))
            continue;

        float* samples = path == 0 ? left : right;
        BiquadSection* sections = path == 0 ? leftSections : rightSections;
        for (int i = 0; i < n; ++i)
        {
            float x = samples[i];
            for (int a = 0; a < activeCount; ++a)
                x = sections[activeIndices[a]].process (x);
            samples[i] = x;
        }
    }
}
}
