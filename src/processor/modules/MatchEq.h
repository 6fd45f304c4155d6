#pragma once

#include "processor/dsp/BiquadSection.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace xelo
{
/** Fifteen peaking filters at fixed centres, two thirds of an octave apart, whose gains come
    from the match curve. New gains cross from the message thread under a spin lock that the
    audio thread only tries, so a busy lock just delays them by a block. */
class MatchEq
{
public:
    static constexpr int numSections = 15;

    /** Centre of section k: every second third-octave band, 24.8 Hz to 16 kHz. */
    static float centreFrequency (int k) noexcept;

    void prepare (double newSampleRate);

    /** Converts the parameter values (real units) once per block. */
    void setParameters (float amountPercent, int channelMode) noexcept;

    /** Message thread: hands a new set of gains in dB (before the amount) to the audio thread.
        Waits while the audio thread holds the lock. */
    void handOver (const std::array<float, numSections>& gainsDb);

    /** Audio thread, while the module is switched off and not processed: the next process call
        starts from cleared filter states instead of replaying old ones. */
    void rest() noexcept { resting = true; }

    /** Filters n samples of the selected paths in place. */
    void process (float* left, float* right, int n) noexcept;

    double sampleRate = 44100.0;
    BiquadSection leftSections[numSections];
    BiquadSection rightSections[numSections];
    int activeIndices[numSections] = {};
    int activeCount = 0;
    float appliedGains[numSections] = {};
    float pendingGains[numSections] = {};
    juce::SpinLock lock;
    std::atomic<int> pendingVersion { 0 };
    int appliedVersion = -1;
    float amount = 0.7f;
    float appliedAmount = -1.0f;
    bool processFirst = true;
    bool processSecond = true;
    bool resting = false;

private:
    void rebuild() noexcept;
    void clearStates() noexcept;
};
}
