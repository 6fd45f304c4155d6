#include "processor/modules/Maximizer.h"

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

// The final limit. Something that is not a number would pass a plain clamp, so it becomes silence.
float limitToCeiling (float y, float ceiling) noexcept
{
    return std::isnan (y) ? 0.0f : std::clamp (y, -ceiling, ceiling);
}

// The slot after i in a ring of the given size; a step instead of a division per sample.
int nextSlot (int i, int size) noexcept
{
    return i + 1 >= size ? 0 : i + 1;
}

float gainTarget (float peak, float ceiling) noexcept
{
    return peak > ceiling ? ceiling / peak : 1.0f;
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

    const int ringSize = delay + 1;
    const int m = std::clamp (mode, 0, modeCount - 1);
    const bool saturating = on && saturationTop[m] > 0.0f;
    const float top = saturationTop[m] * ceiling;
    const float knee = saturationKnee[m] * top;
    const bool slowStage = hasSlowStage (m);
    const float c = ceiling;

    // The reduction is monotonic in the gain, so the block's largest comes from its smallest gain.
    float lowestGain = 1.0f;

    for (int t = 0; t < n; ++t)
    {
        float x[2] { left[t], right[t] };
        if (saturating)
        {
            x[0] = saturate (x[0], knee, top);
            x[1] = saturate (x[1], knee, top);
        }

        float interpolated[2] { 0.0f, 0.0f };
        detector.process (x[0], x[1], interpolated[0], interpolated[1]);

        const int w = writePosition;
        delayLeft[(size_t) w] = x[0];
        delayRight[(size_t) w] = x[1];

        // The detector's own delay is between five and six samples; the sample peak is taken six back.
        int peakSlot = w + delay - 5;
        if (peakSlot >= ringSize)
            peakSlot -= ringSize;
        float peak[2] { std::abs (delayLeft[(size_t) peakSlot]), std::abs (delayRight[(size_t) peakSlot]) };
        if (truePeak)
            for (int ch = 0; ch < 2; ++ch)
                if (interpolated[ch] > peak[ch])
                    peak[ch] = interpolated[ch];

        float target[2] { 1.0f, 1.0f };
        if (on)
        {
            target[0] = gainTarget (peak[0], c);
            target[1] = gainTarget (peak[1], c);
            const float gmin = std::min (target[0], target[1]);
            if (gmin < 1.0f)
            {
                if (link >= 0.999f)
                {
                    target[0] = target[1] = gmin;
                }
                else if (link > 0.001f)
                {
                    const float shared = std::pow (gmin, link);
                    target[0] = shared * std::pow (target[0], 1.0f - link);
                    target[1] = shared * std::pow (target[1], 1.0f - link);
                }
            }
        }

        const int q = nextSlot (w, ringSize);
        float* const outputs[2] { left, right };
        const float delayed[2] { delayLeft[(size_t) q], delayRight[(size_t) q] };

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& p = paths[ch];
            const float g = target[ch];

            // Window minimum: the queue stays ascending, so its head is the smallest live target.
            while (p.head != p.tail)
            {
                const int before = (p.tail == 0 ? p.capacity : p.tail) - 1;
                if (p.queueValues[(size_t) before] < g)
                    break;
                p.tail = before;
            }
            p.queueValues[(size_t) p.tail] = g;
            p.queueStamps[(size_t) p.tail] = p.clock;
            p.tail = nextSlot (p.tail, p.capacity);

            while (p.head != p.tail && p.queueStamps[(size_t) p.head] <= p.clock - p.window)
                p.head = nextSlot (p.head, p.capacity);
            ++p.clock;

            const double minimum = p.queueValues[(size_t) p.head];

            if (minimum < p.fastGain)
                p.fastGain = minimum;
            else
                p.fastGain = minimum + (double) releaseCoeff * (p.fastGain - minimum);

            float gain;
            if (slowStage)
            {
                const double h = p.fastGain < p.slowGain ? holdCoeff : slowReleaseCoeff;
                p.slowGain = p.fastGain + h * (p.slowGain - p.fastGain);
                gain = (float) (std::isnan (p.fastGain) ? p.slowGain : std::min (p.fastGain, p.slowGain));
            }
            else
            {
                p.slowGain = p.fastGain;
                gain = (float) p.fastGain;
            }

            p.averageSum += (double) gain - (double) p.averageRing[(size_t) p.averagePosition];
            p.averageRing[(size_t) p.averagePosition] = gain;
            p.averagePosition = nextSlot (p.averagePosition, p.window);
            float a = std::min ((float) (p.averageSum / p.window), 1.0f);

            if (p.gainDelay > 0)
            {
                p.gainDelayRing[(size_t) p.delayPosition] = a;
                p.delayPosition = nextSlot (p.delayPosition, p.gainDelay + 1);
                a = p.gainDelayRing[(size_t) p.delayPosition];
            }

            float y = delayed[ch] * a;
            if (on)
                y = limitToCeiling (y, c);
            outputs[ch][t] = y;

            lowestGain = a > 0.0f ? std::min (lowestGain, a) : 0.0f;
        }

        writePosition = q;
    }

    const float blockReduction = lowestGain > 0.0f ? -std::max (20.0f * std::log10 (lowestGain), -60.0f) : 60.0f;
    gainReductionDb.raise (blockReduction);

    for (auto& path : paths)
        path.rebaseClock();
}
}
