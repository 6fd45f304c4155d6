/*
 * Keeps recent input in one power-of-two ring per channel and fades between it and the processed
 * samples. push writes a block at writePos without moving it; mix reads from delay samples earlier
 * and then advances writePos, so each push needs one mix of the same length. Before prepare the
 * rings are empty and both return at once.
 */
#include "processor/dsp/DelayedDry.h"

#include <algorithm>

namespace xelo
{
void DelayedDry::prepare (int newDelay, int maxBlock, double sampleRate)
{
    delay = std::max (0, newDelay);

    // Room for the delay plus a whole block, as push writes the block before mix reads the oldest
    // delayed sample: 60 + 512 = 572 gives 1024 slots.
    const int span = delay + std::max (16, maxBlock);
    int size = 1;
    while (size <= span)
        size <<= 1;

    mask = size - 1;
    leftRing.assign ((size_t) size, 0.0f);
    rightRing.assign ((size_t) size, 0.0f);
    writePos = 0;
    step = (float) (1.0 / (0.008 * sampleRate));
    leftMix = -1.0f;
    rightMix = -1.0f;
}

void DelayedDry::push (const float* left, const float* right, int n) noexcept
{
    if (leftRing.empty())
        return;

    // In straight runs, split where the ring wraps.
    for (int done = 0; done < n;)
    {
        const int slot = (writePos + done) & mask;
        const int count = std::min (n - done, mask + 1 - slot);
        std::copy (left + done, left + done + count, leftRing.begin() + slot);
        std::copy (right + done, right + done + count, rightRing.begin() + slot);
        done += count;
    }
}

void DelayedDry::mix (float* left, float* right, int n, bool firstOn, bool secondOn) noexcept
{
    if (leftRing.empty())
        return;

    if (n <= 0)
    {
        // An empty block still starts the mixes, at their targets and without a fade.
        if (leftMix < 0.0f)
            leftMix = firstOn ? 1.0f : 0.0f;
        if (rightMix < 0.0f)
            rightMix = secondOn ? 1.0f : 0.0f;
        return;
    }

    mixPath (left, leftRing, leftMix, firstOn, n);
    mixPath (right, rightRing, rightMix, secondOn, n);
    writePos = (writePos + n) & mask;
}

void DelayedDry::mixPath (float* samples, const std::vector<float>& ring, float& mixValue, bool on, int n) const noexcept
{
    const float target = on ? 1.0f : 0.0f;
    float g = mixValue < 0.0f ? target : mixValue;

    // Settled: all processed leaves the samples as they are, all dry is the delayed input.
    if (g == target)
    {
        mixValue = g;
        if (g >= 1.0f)
            return;
        for (int done = 0; done < n;)
        {
            // With writePos 0, delay 60 and 1024 slots this starts at 964, copies up to 60
            // samples, then goes on from slot 0.
            const int slot = (writePos - delay + done) & mask;
            const int count = std::min (n - done, mask + 1 - slot);
            std::copy (ring.begin() + slot, ring.begin() + slot + count, samples + done);
            done += count;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // The clamp lands exactly on the target, which ends the fade, after about 384 samples at
        // 48 kHz.
        if (g != target)
            g = g < target ? std::min (g + step, target) : std::max (g - step, target);

        if (g >= 1.0f)
            continue;

        // Masking keeps a negative slot index in the ring.
        const float d = ring[(size_t) ((writePos - delay + i) & mask)];
        samples[i] = g <= 0.0f ? d : d + (samples[i] - d) * g;
    }

    mixValue = g;
}
}
