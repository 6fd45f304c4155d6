/*
 * Limits a stereo signal to a ceiling by delaying it and multiplying it with a gain worked out
 * ahead of time. In process() a sample may first be saturated, then enters the delay line, and its
 * peak sets a target gain. A Path per channel turns the targets into a smooth gain through a
 * sliding minimum, a release and a moving average. prepare() has to run before process(), and
 * setParameters() after prepare(), because the release coefficients are computed from the sample
 * rate there and nowhere else.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The limiter's gain stage as it computed its output before the true-peak stage came after it,
// frozen here so that a test can prove the product still computes exactly this with true peak off
// (the detector's readings only count with true peak on, so it is left out). Not the product's
// code: a fixed reference that must never be edited to follow it.
namespace xelo::test
{
class FrozenGainStage
{
public:
    void prepare (double rate)
    {
        sampleRate = rate;
        // At 44100 Hz, 0.006 * 44100 = 264.6 rounds to 265, which makes the delay 270 and the ring
        // 271 slots long. The extra slot lets the newest sample and the one leaving sit side by
        // side.
        lookAhead = std::max (8, (int) std::round (0.006 * sampleRate));
        delay = lookAhead + 5;
        delayLine[0].assign ((size_t) delay + 1, 0.0f);
        delayLine[1].assign ((size_t) delay + 1, 0.0f);
        writePosition = 0;
        for (auto& p : paths)
            p.prepare (lookAhead);
        appliedMode = -1;
        // The windows are counted in samples, so they have to be worked out again for the new rate
        // even if the mode is the same.
        applyMode (mode);
    }

    void setParameters (float ceilingDb, float releaseMs, int newMode, float linkPercent)
    {
        // At -100 dB and below the ceiling is exactly 0, and -6 dB gives about 0.501.
        ceiling = ceilingDb > -100.0f ? std::pow (10.0f, ceilingDb / 20.0f) : 0.0f;
        mode = std::clamp (newMode, 0, 5);
        link = std::clamp (linkPercent * 0.01f, 0.0f, 1.0f);
        // Only on a real change, because applyMode() refills the averaging rings and empties the
        // minimum queue. Repeated calls with the same mode leave the running gain alone.
        if (mode != appliedMode)
            applyMode (mode);
        // Mode 5 shortens a release of 100 ms to 40 ms. Mode 4 doubles it but keeps at least 150
        // ms, so 50 becomes 150 and 100 becomes 200.
        double release = releaseMs;
        if (mode == 5)
            release *= 0.4;
        else if (mode == 4)
            release = std::max (2.0 * release, 150.0);
        const double seconds = release * 0.001;
        // After the release time, 1/e of the distance to the target is left. A release of 0 makes
        // the exponent minus infinity and the coefficient 0, so the gain recovers at once.
        releaseCoeff = (float) std::exp (-1.0 / (sampleRate * seconds));
        slowReleaseCoeff = (float) std::exp (-1.0 / (sampleRate * seconds * (mode == 4 ? 12.0 : 6.0)));
    }

    void process (float* left, float* right, int n, bool on)
    {
        // A zero in this table switches saturation off for the mode. In mode 1 with a ceiling of
        // 1, the curve bends from 0.846 towards 1.41, so an input of 2 becomes about 1.39. That is
        // still above the ceiling, and the gain does the rest.
        static constexpr float top[6] { 0.0f, 1.41f, 1.12f, 0.0f, 0.0f, 1.06f };
        static constexpr float kneeShare[6] { 0.0f, 0.6f, 0.6f, 0.0f, 0.0f, 0.8f };
        const int ringSize = delay + 1;
        const bool saturating = on && top[mode] > 0.0f;
        const float a = top[mode] * ceiling, knee = kneeShare[mode] * a;
        const bool slowStage = mode == 3 || mode == 4;
        float* const outputs[2] { left, right };

        for (int t = 0; t < n; ++t)
        {
            // Both channels are copied before anything is written, since the results go back into
            // the same buffers.
            float x[2] { left[t], right[t] };
            for (float& v : x)
                if (saturating && std::abs (v) > knee)
                    v = std::copysign (knee + (a - knee) * std::tanh ((std::abs (v) - knee) / (a - knee)), v);

            const int w = writePosition;
            delayLine[0][(size_t) w] = x[0];
            delayLine[1][(size_t) w] = x[1];
            const int peakSlot = (w + delay - 5) % ringSize;

            float target[2] { 1.0f, 1.0f };
            if (on)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float peak = std::abs (delayLine[(size_t) ch][(size_t) peakSlot]);
                    target[ch] = peak > ceiling ? ceiling / peak : 1.0f;
                }
                // Linking works in powers. With link 0.5 and targets 0.25 and 1, shared is 0.5, so
                // the loud channel keeps 0.5 * 0.5 = 0.25 and the other gets 0.5.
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

            const int q = (w + 1) % ringSize;
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& p = paths[ch];
                const float g = target[ch];
                // Keeps the queue rising from head to tail, so the head is the minimum of the
                // window. Older values that are not smaller than g can never be the minimum again
                // and are dropped.
                while (p.head != p.tail && p.values[(size_t) ((p.tail + p.capacity - 1) % p.capacity)] >= g)
                    p.tail = (p.tail + p.capacity - 1) % p.capacity;
                p.values[(size_t) p.tail] = g;
                p.stamps[(size_t) p.tail] = p.clock;
                p.tail = (p.tail + 1) % p.capacity;
                // With a window of 4 and the clock at 10, stamps up to 6 leave and 7 to 10 stay.
                // The entry just added always stays, so the head read below exists.
                while (p.head != p.tail && p.stamps[(size_t) p.head] <= p.clock - p.window)
                    p.head = (p.head + 1) % p.capacity;
                ++p.clock;

                const double minimum = p.values[(size_t) p.head];
                // Falls to a lower minimum at once and rises only gradually. It never passes the
                // minimum, so the average cannot come down too late for a peak.
                p.fast = minimum < p.fast ? minimum : minimum + (double) releaseCoeff * (p.fast - minimum);
                float gain;
                if (slowStage)
                {
                    // The slow value sinks over about 30 ms and recovers with the longer
                    // coefficient. A short peak hardly moves it and is released quickly, while
                    // long reduction pulls it down and holds the gain back.
                    const double h = p.fast < p.slow ? holdCoeff : slowReleaseCoeff;
                    p.slow = p.fast + h * (p.slow - p.fast);
                    gain = (float) (std::isnan (p.fast) ? p.slow : std::min (p.fast, p.slow));
                }
                else
                {
                    p.slow = p.fast;
                    gain = (float) p.fast;
                }

                // Swaps the oldest gain in the sum for the new one, so sum stays the total of the
                // first window slots. With a window of 4 and all ones, a gain of 0.5 gives 3.5 and
                // an average of 0.875.
                p.sum += (double) gain - (double) p.ring[(size_t) p.ringPosition];
                p.ring[(size_t) p.ringPosition] = gain;
                p.ringPosition = (p.ringPosition + 1) % p.window;
                float av = std::min ((float) (p.sum / p.window), 1.0f);
                // A window shorter than the look-ahead would finish early, so the average waits
                // for the difference and meets its peak again. Writing, stepping on and then
                // reading returns the value from gainDelay samples ago.
                if (p.gainDelay > 0)
                {
                    p.delayRing[(size_t) p.delayPosition] = av;
                    p.delayPosition = (p.delayPosition + 1) % (p.gainDelay + 1);
                    av = p.delayRing[(size_t) p.delayPosition];
                }

                float y = delayLine[(size_t) ch][(size_t) q] * av;
                // NaN is tested first because clamp would let it through, so it comes out as 0.
                // When off, the sample keeps the same delay but is not clamped.
                if (on)
                    y = std::isnan (y) ? 0.0f : std::clamp (y, -ceiling, ceiling);
                outputs[ch][t] = y;
            }
            writePosition = q;
        }
    }

    int delay = 270;

private:
    struct Path
    {
        std::vector<float> values, ring, delayRing;
        std::vector<int> stamps;
        int capacity = 4, window = 2, gainDelay = 0, head = 0, tail = 0, clock = 0, ringPosition = 0,
            delayPosition = 0;
        double sum = 0.0, fast = 1.0, slow = 1.0;

        void prepare (int maxLookAhead)
        {
            // At most lookAhead + 1 entries are queued at a time, so one slot stays free and head
            // == tail can only mean empty.
            capacity = maxLookAhead + 2;
            values.assign ((size_t) capacity, 1.0f);
            stamps.assign ((size_t) capacity, 0);
            ring.assign ((size_t) maxLookAhead, 1.0f);
            delayRing.assign ((size_t) maxLookAhead + 1, 1.0f);
            clock = 0;
            fast = slow = 1.0;
            window = maxLookAhead < 3 ? 2 : maxLookAhead;
            gainDelay = maxLookAhead - window;
            sum = (double) window;
            ringPosition = delayPosition = head = tail = 0;
        }

        void setWindow (int newWindow, int maxLookAhead)
        {
            window = newWindow;
            gainDelay = maxLookAhead - newWindow;
            // Starts the new window from the gain in force, so a mode change makes no jump. The
            // sum has to match the refilled ring: 88 slots at 0.5 give 44.
            const float g0 = (float) std::min (slow, fast);
            std::fill (ring.begin(), ring.end(), g0);
            std::fill (delayRing.begin(), delayRing.end(), g0);
            sum = (double) window * (double) g0;
            ringPosition = delayPosition = head = tail = 0;
        }
    };

    void applyMode (int m)
    {
        static constexpr double lookMs[6] { 2.0, 2.0, 2.0, 6.0, 4.0, 0.7 };
        // At 44100 Hz the modes give 88, 88, 88, 265, 176 and 31 samples. Results below 5 become
        // 4, and the look-ahead is the upper limit, which keeps gainDelay from going negative.
        int d = (int) std::round (lookMs[m] * 0.001 * sampleRate);
        if (d < 5)
            d = 4;
        for (auto& p : paths)
            p.setWindow (std::min (lookAhead, d), lookAhead);
        holdCoeff = (float) std::exp (-1.0 / (sampleRate * 0.03));
        appliedMode = m;
    }

    double sampleRate = 44100.0;
    int lookAhead = 265;
    std::vector<float> delayLine[2];
    int writePosition = 0;
    Path paths[2];
    float ceiling = 0.89f, releaseCoeff = 0.999f, slowReleaseCoeff = 0.9999f, holdCoeff = 0.999f, link = 1.0f;
    int mode = 0, appliedMode = -1;
};
}
