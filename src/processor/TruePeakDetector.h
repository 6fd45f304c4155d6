#pragma once

namespace xelo
{
// Polyphase interpolating peak detector for a stereo signal: 12 taps per phase, the phases
// sitting between the input samples so that the samples themselves are never compared.
struct TruePeakDetector
{
    static constexpr int maxPhases = 16;
    static constexpr int taps = 12;

    float coefficients[maxPhases][taps] {};
    float history[2][2 * taps] {}; // each sample stored twice so the newest 12 lie side by side
    int position = 0;
    int phases = 0;

    TruePeakDetector() noexcept { design (4); }

    // Builds a Hann-windowed sinc interpolator; the phase count is held to 1 to 16.
    void design (int phaseCount) noexcept;

    // Clears the history; the design stays.
    void reset() noexcept;

    void process (float l, float r, float& peakL, float& peakR) noexcept
    {
        history[0][position] = history[0][position + taps] = l;
        history[1][position] = history[1][position + taps] = r;
        peakL = channelPeak (history[0] + position + taps);
        peakR = channelPeak (history[1] + position + taps);
        position = position == taps - 1 ? 0 : position + 1;
    }

private:
    float channelPeak (const float* newest) const noexcept
    {
        float peak = 0.0f;
        for (int p = 0; p < phases; ++p)
        {
            float y = 0.0f;
            for (int k = 0; k < taps; ++k)
                y += coefficients[p][k] * newest[-k];

            const float magnitude = y < 0.0f ? -y : y;
            if (magnitude > peak) // a NaN never compares greater
                peak = magnitude;
        }
        return peak;
    }
};
}
