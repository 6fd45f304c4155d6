#pragma once

#include "processor/dsp/ComplexFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace xelo
{
/** Turns down narrow spectral peaks that stand out of their neighbourhood, frame by frame, in a
    short-time spectrum with sine windows at a quarter-size hop. It always delays both paths by
    exactly one FFT length, switched on or off, so the chain's latency never moves. */
class ResonanceTamer
{
public:
    static constexpr int numDisplayBands = 96;

    ResonanceTamer();

    /** Sizes every buffer for the rate and replaces the FFT; off the audio thread only. */
    void prepare (double newSampleRate);

    /** Converts the parameter values (real units) once per block. */
    void setParameters (float amountPercent, float sensitivityPercent, float focusPercent,
                        float speedPercent, float fromHz, float toHz, int channelMode, bool listenMode);

    /** Tells the module whether the paths it is handed are left and right or mid and side.
        On a change it turns the samples it holds into the new form, so the one-frame delay
        carries on seamlessly instead of decoding old left and right as mid and side. */
    void setSignalForm (bool midAndSide) noexcept;

    /** Processes n samples of both paths in place; `on` is the power switch. */
    void process (float* left, float* right, int n, bool on);

    int getLatencySamples() const noexcept { return size; }

    /** Largest smoothed cut in dB per logarithmic band from 20 Hz to 20 kHz, stored once per frame. */
    std::array<std::atomic<float>, numDisplayBands> reductionDisplay;

    double sampleRate = 44100.0;
    int size = 2048;
    int hop = 512;
    std::unique_ptr<ComplexFft> fft;
    std::vector<float> window;
    std::vector<float> inputRing[2];
    std::vector<float> outputRing[2];
    std::vector<float> level;
    std::vector<float> cut;
    std::vector<float> smoothedCut;
    std::vector<double> levelSums;
    std::vector<int> displayBands;
    std::vector<int> neighbourhoodFirst, neighbourhoodLast; // per bin, for neighbourhoodRatio
    float neighbourhoodRatio = -1.0f;                        // -1: not worked out yet
    std::vector<double> neighbourhoodMeans;
    std::vector<float> cutGains;
    int position = 0;
    int hopCount = 0;
    int warmUp = 0;
    float fade = 0.0f;
    bool active = false;
    bool listen = false;
    bool processFirst = true;
    bool processSecond = true;
    float amount = 0.5f;
    float threshold = 5.0f;
    float focusRatio = 1.3f;
    float smoothing[2] = { 0.9f, 0.3f };
    float lowEdge = 200.0f;
    float highEdge = 12000.0f;
    bool midSide = false;

    /** FFT order for a rate: 11 up to 50 kHz, 12 up to 100 kHz, 13 above. */
    static int orderForRate (double rate) noexcept;

private:
    void activate() noexcept;
    void computeFrame() noexcept;
    template <typename Functions>
    void computeFrameWith() noexcept;
    void findNeighbourhoods() noexcept;
};
}
