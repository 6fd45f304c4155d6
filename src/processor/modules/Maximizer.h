#pragma once

#include "processor/dsp/TruePeakGuard.h"
#include "processor/meters/ActivityMeter.h"
#include "processor/meters/TruePeakDetector.h"

#include <vector>

namespace xelo
{
// Look-ahead brick-wall limiter at the end of the output stage. Switched on, no
// sample leaves it above the ceiling; switched off it still delays the audio by
// the same amount, so the reported latency never moves.
class Maximizer
{
public:
    // One channel's gain computer: window minimum, two release stages, moving
    // average and the delay that lines the averaged gain up with the audio.
    struct GainPath
    {
        std::vector<float> queueValues; // monotonic queue of gain targets, ascending from head to tail
        std::vector<float> averageRing;
        std::vector<float> gainDelayRing;
        std::vector<int> queueStamps;
        int capacity = 4;
        int window = 2;
        int gainDelay = 0;
        int head = 0;
        int tail = 0;
        int clock = 0;
        int averagePosition = 0;
        int delayPosition = 0;
        double averageSum = 0.0;
        // Double, so that a long release still reaches unity: in float the last steps
        // round away and the gain would stay a fraction of a dB down for good.
        double fastGain = 1.0;
        double slowGain = 1.0;

        void prepare (int lookAhead);
        // Restarts the windows at the gain in use, so a new window length does not make the gain jump.
        void setWindow (int newWindow, int maxLookAhead);
        // Drops the clock back once it is large, keeping every expiry decision the same.
        void rebaseClock() noexcept;
        // The gains for n targets, one sample at a time.
        void run (const float* target, float* gain, int n, float fastRelease, float slowRelease, float hold,
                  bool slowStage) noexcept;
        bool sameStateAs (const GainPath& other) const noexcept;
    };

    Maximizer();

    void prepare (double newSampleRate);

    // Converts the parameters in real units; runs once per block on the audio thread.
    void setParameters (float ceilingDb, float releaseMs, int newMode, bool useTruePeak, float linkPercent,
                        int quality);

    void applyMode (int newMode);

    void process (float* left, float* right, int n, bool on) noexcept;

    // The gain stage's look-ahead and the true-peak stage after it, in every mode and switch state.
    int getLatency() const noexcept { return delay + TruePeakGuard::latency; }

    static constexpr int modeCount = 6;
    static constexpr int rebaseThreshold = 1 << 30;

    ActivityMeter gainReductionDb; // largest reduction since the editor last took it
    double sampleRate = 44100.0;
    int lookAhead = 265;
    int delay = 270;
    std::vector<float> delayLeft, delayRight;
    int writePosition = 0;
    GainPath paths[2];
    TruePeakDetector detector;
    TruePeakGuard guard;
    float ceiling = 0.89f;
    float releaseCoeff = 0.999f;
    float slowReleaseCoeff = 0.9999f;
    float holdCoeff = 0.999f;
    float link = 1.0f;
    int mode = 0;
    int appliedMode = -1;
    bool truePeak = true;

private:
    static constexpr int runLength = 128;
    static constexpr int peakOffset = 6;

    void processUnprepared (float* left, float* right, int n, bool on) noexcept;
    void processRun (float* left, float* right, int n, bool on, bool inStep, float& lowestGain) noexcept;

    // While the link is full, the two gain paths hold the same state (see process).
    bool pathsAlike = true;
    float saturated[2][peakOffset + runLength] {};
    float interpolated[2][runLength] {};
    float targets[2][runLength] {};
    float gains[2][runLength] {};
};
}
