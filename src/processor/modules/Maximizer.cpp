#include "processor/modules/Maximizer.h"

#include "processor/dsp/CeilingLimit.h"
#include "processor/dsp/Simd.h"
#include "processor/dsp/StereoLink.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// Look-ahead window of each mode, in ms.
constexpr double lookMs[Maximizer::modeCount] { 2.0, 2.0, 2.0, 6.0, 4.0, 0.7 };

// Soft saturation ahead of the limiter: its top and knee as multiples of the ceiling (top 0 = none).
constexpr float saturationTop[Maximizer::modeCount] { 0.0f, 1.41f, 1.12f, 0.0f, 0.0f, 1.06f };
constexpr float saturationKnee[Maximizer::modeCount] { 0.0f, 0.6f, 0.6f, 0.0f, 0.0f, 0.8f };

constexpr bool hasSlowStage (int mode) noexcept { return mode == 3 || mode == 4; }

int roundHalfAway (double x) noexcept { return (int) std::round (x); }

float saturate (float x, float knee, float top) noexcept
{
    const float magnitude = std::abs (x);
    if (! (magnitude > knee))
        return x;
    const float span = top - knee;
    const float shaped = knee + span * std::tanh ((magnitude - knee) / span);
    return std::copysign (shaped, x); // x is a nonzero number here: no branch on its sign
}

// The slot after i in a ring of the given size; a step instead of a division per sample.
int nextSlot (int i, int size) noexcept
{
    return i + 1 >= size ? 0 : i + 1;
}
}

void Maximizer::GainPath::prepare (int maxLookAhead)
{
    capacity = maxLookAhead + 2;
    queueValues.assign ((size_t) capacity, 1.0f);
    queueStamps.assign ((size_t) capacity, 0);
    averageRing.assign ((size_t) maxLookAhead, 1.0f);
    gainDelayRing.assign ((size_t) maxLookAhead + 1, 1.0f);
    clock = 0;
    fastGain = slowGain = 1.0;
    window = maxLookAhead < 3 ? 2 : maxLookAhead;
    gainDelay = maxLookAhead - window;
    averageSum = (double) window;
    averagePosition = delayPosition = head = tail = 0;
}

void Maximizer::GainPath::setWindow (int newWindow, int maxLookAhead)
{
    window = newWindow;
    gainDelay = maxLookAhead - newWindow;
    const float g0 = (float) std::min (slowGain, fastGain);
    std::fill (averageRing.begin(), averageRing.end(), g0);
    std::fill (gainDelayRing.begin(), gainDelayRing.end(), g0);
    averageSum = (double) window * (double) g0;
    averagePosition = delayPosition = head = tail = 0;
}

void Maximizer::GainPath::run (const float* target, float* gain, int n, float fastRelease, float slowRelease, float hold,
                               bool slowStage) noexcept
{
    // The state in locals, so that the stores into the rings need not be read back.
    float* const values = queueValues.data();
    int* const stamps = queueStamps.data();
    float* const average = averageRing.data();
    float* const delayed = gainDelayRing.data();
    int front = head, back = tail, now = clock, averageAt = averagePosition, delayAt = delayPosition;
    double sum = averageSum, fast = fastGain, slow = slowGain;
    const double release = fastRelease;

    for (int t = 0; t < n; ++t)
    {
        const float g = target[t];

        // Window minimum: the queue stays ascending, so its head is the smallest live target.
        while (front != back)
        {
            const int before = (back == 0 ? capacity : back) - 1;
            if (values[before] < g)
                break;
            back = before;
        }
        values[back] = g;
        stamps[back] = now;
        back = nextSlot (back, capacity);

        // Stamps rise by one a sample and a new window empties the queue, so at most the oldest
        // entry expires now: a select, not a loop.
        const bool expired = front != back && stamps[front] <= now - window;
        front = expired ? nextSlot (front, capacity) : front;
        ++now;

        const double minimum = values[front];

        // An attack takes the minimum, a release moves towards it: the release never goes below
        // the minimum when it rises, nor reaches it when it falls, so the smaller of the two is
        // the one to take, without a branch on what is a coin toss on dense material.
        fast = std::min (minimum, minimum + release * (fast - minimum));

        float smoothed;
        if (slowStage)
        {
            const double h = fast < slow ? hold : slowRelease;
            slow = fast + h * (slow - fast);
            smoothed = (float) (std::isnan (fast) ? slow : std::min (fast, slow));
        }
        else
        {
            slow = fast;
            smoothed = (float) fast;
        }

        sum += (double) smoothed - (double) average[averageAt];
        average[averageAt] = smoothed;
        averageAt = nextSlot (averageAt, window);
        float a = std::min ((float) (sum / window), 1.0f);

        if (gainDelay > 0)
        {
            delayed[delayAt] = a;
            delayAt = nextSlot (delayAt, gainDelay + 1);
            a = delayed[delayAt];
        }
        gain[t] = a;
    }

    head = front;
    tail = back;
    clock = now;
    averagePosition = averageAt;
    delayPosition = delayAt;
    averageSum = sum;
    fastGain = fast;
    slowGain = slow;
}

bool Maximizer::GainPath::sameStateAs (const GainPath& other) const noexcept
{
    return fastGain == other.fastGain && slowGain == other.slowGain && averageSum == other.averageSum
           && head == other.head && tail == other.tail && clock == other.clock && window == other.window
           && averagePosition == other.averagePosition && delayPosition == other.delayPosition
           && averageRing == other.averageRing && gainDelayRing == other.gainDelayRing
           && queueValues == other.queueValues && queueStamps == other.queueStamps;
}

void Maximizer::GainPath::rebaseClock() noexcept
{
    if (clock <= rebaseThreshold)
        return;
    const int shift = clock - window;
    for (int slot = head; slot != tail; slot = (slot + 1) % capacity)
        queueStamps[(size_t) slot] -= shift;
    clock = window;
}

Maximizer::Maximizer()
{
    detector.design (4);
}

void Maximizer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookAhead = std::max (8, roundHalfAway (0.006 * sampleRate));
    delay = lookAhead + 5;

    delayLeft.assign ((size_t) delay + 1, 0.0f);
    delayRight.assign ((size_t) delay + 1, 0.0f);
    writePosition = 0;

    for (auto& path : paths)
        path.prepare (lookAhead);

    appliedMode = -1;
    applyMode (mode);

    detector.reset();
    for (auto& x : saturated)
        std::fill (std::begin (x), std::end (x), 0.0f);
    pathsAlike = true;
    guard.prepare (sampleRate);
    gainReductionDb.reset();
}

void Maximizer::setParameters (float ceilingDb, float releaseMs, int newMode, bool useTruePeak, float linkPercent,
                               int quality)
{
    ceiling = ceilingDb > -100.0f ? std::pow (10.0f, ceilingDb / 20.0f) : 0.0f;

    mode = std::clamp (newMode, 0, modeCount - 1);
    truePeak = useTruePeak;
    link = std::clamp (linkPercent * 0.01f, 0.0f, 1.0f);

    constexpr int phaseCounts[3] { 4, 8, 16 };
    const int phases = std::min (16, phaseCounts[std::clamp (quality, 0, 2)]);
    if (phases != detector.phases)
        detector.design (phases);

    if (mode != appliedMode)
        applyMode (mode);

    double release = releaseMs;
    if (mode == 5)
        release *= 0.4;
    else if (mode == 4)
        release = std::max (2.0 * release, 150.0);
    const double seconds = release * 0.001;
    const double slowFactor = mode == 4 ? 12.0 : 6.0;
    releaseCoeff = (float) std::exp (-1.0 / (sampleRate * seconds));
    slowReleaseCoeff = (float) std::exp (-1.0 / (sampleRate * seconds * slowFactor));
}

void Maximizer::applyMode (int newMode)
{
    const int m = std::clamp (newMode, 0, modeCount - 1);
    int d = roundHalfAway (lookMs[m] * 0.001 * sampleRate);
    if (d < 5)
        d = 4;
    const int w = std::min (lookAhead, d);

    for (auto& path : paths)
        path.setWindow (w, lookAhead);

    holdCoeff = (float) std::exp (-1.0 / (sampleRate * 0.03));
    appliedMode = m;
}

void Maximizer::processUnprepared (float* left, float* right, int n, bool on) noexcept
{
    // Without a prepare there is no delay line to run; the ceiling still holds.
    if (! on)
        return;
    for (int t = 0; t < n; ++t)
    {
        left[t] = limitToCeiling (left[t], ceiling);
        right[t] = limitToCeiling (right[t], ceiling);
    }
}

void Maximizer::process (float* left, float* right, int n, bool on) noexcept
{
    if ((int) delayLeft.size() != delay + 1 || (int) paths[0].averageRing.size() != lookAhead)
    {
        processUnprepared (left, right, n, on);
        return;
    }

    // With the link full both channels get the same targets, so paths that start alike stay
    // alike: the first runs for both and the second takes its state at the end.
    const bool linked = link >= 0.999f;
    const bool inStep = linked && pathsAlike;

    // The reduction is monotonic in the gain, so the block's largest comes from its smallest gain.
    float lowestGain = 1.0f;
    const int longestRun = std::min (runLength, delay);
    for (int start = 0; start < n; start += longestRun)
        processRun (left + start, right + start, std::min (longestRun, n - start), on, inStep, lowestGain);

    if (inStep)
        paths[1] = paths[0];
    else
        pathsAlike = linked && paths[0].sameStateAs (paths[1]);

    // What the true-peak stage takes off shows as well, where it takes off more.
    guard.process (left, right, n, on && truePeak, on, ceiling, releaseCoeff, link);
    lowestGain = std::min (lowestGain, guard.lowestGain());

    const float blockReduction = lowestGain > 0.0f ? -std::max (20.0f * std::log10 (lowestGain), -60.0f) : 60.0f;
    gainReductionDb.raise (blockReduction);

    for (auto& path : paths)
        path.rebaseClock();
}

void Maximizer::processRun (float* left, float* right, int n, bool on, bool inStep, float& lowestGain) noexcept
{
    const int ringSize = delay + 1;
    const int m = std::clamp (mode, 0, modeCount - 1);
    const bool saturating = on && saturationTop[m] > 0.0f;
    const float top = saturationTop[m] * ceiling;
    const float knee = saturationKnee[m] * top;
    const float c = ceiling;
    float* const channels[2] { left, right };

    // The saturated samples follow the six before them: the sample peak of each is taken six
    // back, where the detector's own delay of five to six samples puts its reading.
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = saturated[ch] + peakOffset;
        for (int t = 0; t < n; ++t)
            x[t] = saturating ? saturate (channels[ch][t], knee, top) : channels[ch][t];
    }
    detector.processBlock (saturated[0] + peakOffset, saturated[1] + peakOffset, n, interpolated[0], interpolated[1]);

    // Targets, four samples at a time, each computed as one sample at a time computes it.
    using simd::Float4;
    const Float4 ceilingLanes = simd::broadcast<Float4> (c), one = simd::broadcast<Float4> (1.0f);
    for (int t = 0; t < n; t += 4)
    {
        Float4 target[2] { one, one };
        for (int ch = 0; ch < 2; ++ch)
        {
            Float4 peak = simd::abs (simd::load<Float4> (saturated[ch] + t));
            if (truePeak)
                peak = simd::max (simd::load<Float4> (interpolated[ch] + t), peak);
            if (on)
                target[ch] = peak > ceilingLanes ? ceilingLanes / peak : one;
        }
        if (link >= 0.999f)
            target[0] = target[1] = target[1] < target[0] ? target[1] : target[0];
        simd::store (targets[0] + t, target[0]);
        simd::store (targets[1] + t, target[1]);
    }
    if (on && link < 0.999f && link > 0.001f)
        linkTargets (targets[0], targets[1], n, link);

    const bool slowStage = hasSlowStage (m);
    paths[0].run (targets[0], gains[0], n, releaseCoeff, slowReleaseCoeff, holdCoeff, slowStage);
    if (! inStep)
        paths[1].run (targets[1], gains[1], n, releaseCoeff, slowReleaseCoeff, holdCoeff, slowStage);
    const float* const applied[2] { gains[0], inStep ? gains[0] : gains[1] };

    // The run is never longer than the delay, so every slot it reads (the sample stored D ago)
    // is read before the run writes it again: all the reads, then all the writes.
    float* const lines[2] { delayLeft.data(), delayRight.data() };
    const int readFrom = nextSlot (writePosition, ringSize);
    const int firstPart = std::min (n, ringSize - readFrom);
    const int writeFirstPart = std::min (n, ringSize - writePosition);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* out = channels[ch];
        std::copy (lines[ch] + readFrom, lines[ch] + readFrom + firstPart, out);
        std::copy (lines[ch], lines[ch] + n - firstPart, out + firstPart);
        const float* x = saturated[ch] + peakOffset;
        std::copy (x, x + writeFirstPart, lines[ch] + writePosition);
        std::copy (x + writeFirstPart, x + n, lines[ch]);

        const float* a = applied[ch];
        int t = 0;
        for (; t + 4 <= n; t += 4)
        {
            Float4 y = simd::load<Float4> (out + t) * simd::load<Float4> (a + t);
            if (on)
                y = limitToCeiling (y, ceilingLanes);
            simd::store (out + t, y);
        }
        for (; t < n; ++t)
        {
            const float y = out[t] * a[t];
            out[t] = on ? limitToCeiling (y, c) : y;
        }
    }
    writePosition = (writePosition + n) % ringSize;

    // The smallest gain, or 0 once any gain was not above 0.
    Float4 lowest = simd::broadcast<Float4> (lowestGain);
    for (const float* a : applied)
        for (int t = 0; t + 4 <= n; t += 4)
        {
            const Float4 g = simd::load<Float4> (a + t);
            const Float4 counted = g > Float4 {} ? g : Float4 {};
            lowest = counted < lowest ? counted : lowest;
        }
    float lowestOfRun = std::min ({ lowest[0], lowest[1], lowest[2], lowest[3] });
    for (const float* a : applied)
        for (int t = n & ~3; t < n; ++t)
            lowestOfRun = a[t] > 0.0f ? std::min (lowestOfRun, a[t]) : 0.0f;
    lowestGain = lowestOfRun;

    for (auto& x : saturated)
        std::copy (x + n, x + n + peakOffset, x);
}
}
