#pragma once

namespace xelo
{
// The last stage of the limiter while true peak is on. The gain stage before it reads the peaks
// between samples with a short interpolator that is blind near half the rate (where saturation
// puts its harmonics), and a gain that moves under a peak lifts the samples around it. This stage
// reads the gained signal itself, between the samples and up to close to half the rate, and takes
// the rest off with a short look-ahead gain of its own. While it is not holding peaks it is an
// exact delay of `latency` samples (once its gain has released back to unity).
class TruePeakGuard
{
public:
    TruePeakGuard();

    // Sets the meter reading for the rate and clears everything.
    void prepare (double sampleRate);
    void reset() noexcept;

    // `holdTruePeak`: hold the true peak of the output at or under `ceiling` (a linear gain);
    // `limit`: the output is limited to plus and minus the ceiling as it leaves (what left the gain
    // stage before the limiter was switched on or the ceiling lowered is still on its way). The
    // release coefficient and the stereo link (0 to 1) are the limiter's own.
    void process (float* left, float* right, int n, bool holdTruePeak, bool limit, float ceiling,
                  float releaseCoeff, float link) noexcept;

    // The smallest gain the last process call applied (1 when it only delayed).
    float lowestGain() const noexcept { return lowestApplied; }

    // Taps on each side of the half-sample interpolator: with 96 it is flat to within 0.001 dB up
    // to 0.45 of the rate and to 0.05 dB up to 0.49, as close to half the rate as saturated and
    // noisy masters still hold energy that a reconstruction puts between the samples.
    static constexpr int halfTaps = 96;
    static constexpr int quarterTaps = 5;
    // A peak between two samples holds the gain of one more sample on either side.
    static constexpr int spread = 1;
    // Attack ramp of the gain, in samples; a power of two, so that a gain at unity averages to
    // exactly unity.
    static constexpr int window = 16;
    // A peak is known halfTaps + 3 samples after it; the spread and the ramp need the rest.
    static constexpr int latency = halfTaps + 3 + spread + window - 1;

private:
    static constexpr int chunk = 128;
    // What a restart of the peak history reads back (the oldest peak a gain needs, 3 + spread +
    // window + spread before the newest, and the interpolator's reach behind that), and at least
    // the delay.
    static constexpr int history = 2 * halfTaps + window + 2 * spread + 8;
    static_assert (history >= 2 * halfTaps + 3 + window + 2 * spread + 2, "the oldest sample read");
    static_assert (history >= latency, "the delayed samples must still be in the buffer");
    // The vector loops read and write a few points past the newest.
    static constexpr int padding = 24;
    static constexpr int bufferSize = history + chunk + padding;
    static constexpr int maxMeterTaps = 12;

    void processChunk (float* left, float* right, int n, bool active, bool limit, float ceiling,
                       double releaseCoeff, float link) noexcept;
    void findPeaks (int first, int last, bool restart) noexcept;
    void releaseTowards (int first, int last, float ceiling, double releaseCoeff, float link) noexcept;

    float halfSample[halfTaps] {};
    float quarterSample[quarterTaps] {};

    // A BS.1770-4 meter's own reading: its half-sample point and, at four times the rate, the sum
    // and difference of its quarter points (all zero at twice the rate).
    float meterHalf[maxMeterTaps] {};
    float meterSum[maxMeterTaps] {};
    float meterDifference[maxMeterTaps] {};
    int meterTaps = 6;

    // Aligned by position: the newest chunk sits after `history` older samples.
    float input[2][bufferSize] {};
    float peaks[2][bufferSize] {};
    float gains[2][bufferSize] {};
    float emphasised[2][bufferSize] {};
    float midpoints[2][bufferSize] {};
    float quarters[2][bufferSize] {};
    float meterPoints[2][bufferSize] {};
    float scratch[3][chunk + 32] {};

    double held[2] { 1.0, 1.0 };
    float lowestApplied = 1.0f;
    bool peaksValid = false;
    int samplesAtUnity = 0;
};
}
