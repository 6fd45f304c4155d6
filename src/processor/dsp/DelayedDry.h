#pragma once

#include <vector>

namespace xelo
{
// Latency-matched dry path of an oversampled module: delays the unprocessed input by the
// module's latency and cross-fades each path over 8 ms between it and the processed output.
// Per block: push the input, run the module unless isIdle, then mix.
struct DelayedDry
{
    std::vector<float> leftRing, rightRing;
    int delay = 0;
    int mask = 0;     // ring size - 1, the size a power of two
    int writePos = 0; // slot of the next block's first sample
    float step = 0.01f;
    float leftMix = -1.0f; // 0 all dry, 1 all processed, -1 not started
    float rightMix = -1.0f;

    void prepare (int newDelay, int maxBlock, double sampleRate);
    void push (const float* left, const float* right, int n) noexcept;
    void mix (float* left, float* right, int n, bool firstOn, bool secondOn) noexcept;

    // True when the module need not run: both paths off and both fully dry.
    bool isIdle (bool firstOn, bool secondOn) const noexcept
    {
        return ! firstOn && ! secondOn && leftMix <= 0.0f && rightMix <= 0.0f;
    }

private:
    void mixPath (float* samples, const std::vector<float>& ring, float& mixValue, bool on, int n) const noexcept;
};
}
