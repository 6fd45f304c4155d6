/*
 * Splits the signal into a low and a high band, reshapes the low band's punch and sustain, and
 * adds a sub shelf and harmonics before summing the bands again. The setters redesign filters only
 * when a value changed, and prepare has to come before them because it sets the rate and forgets
 * the earlier designs. processWith works in pieces: it splits a whole piece first, lets the
 * detector turn the rectified low band into gain factors, then applies those to the stored bands.
 * A gliding split frequency is therefore followed twice, once by the split and once by the
 * harmonics' filters.
 */
#include "processor/modules/LowEnd.h"

#include "processor/dsp/BiquadLanes.h"
#include "processor/dsp/FiniteStates.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
void LowEnd::prepare (double newSampleRate) noexcept
{
    activityDb.reset();
    sampleRate = newSampleRate;
    for (auto& s : sections)
        s.reset();
    // No real frequency equals this, so the next designSplit is sure to design, at the new sample
    // rate.
    designedFrequency = -1.0f;
    frequencyGlide.prepare (sampleRate);
    samplesToStep = 0;
    designedSubDb = -100.0f;
    detector.prepare (sampleRate, 30.0, 400.0, 13.0);
    gainSmoothing = onePoleCoefficient (0.002, sampleRate);
}

void LowEnd::setFrequency (float hz) noexcept
{
    const bool wasGliding = frequencyGlide.moving;
    frequencyGlide.setTarget (hz);
    // A glide that starts from rest takes its first step without delay. One that is only given a
    // new target keeps its countdown, so frequent calls do not speed up its steps.
    if (frequencyGlide.moving && ! wasGliding)
        samplesToStep = 0;
    // designSplit looks at where the glide is now, not at its target. When setTarget only starts a
    // glide, nothing is designed here and process follows it step by step.
    if (designSplit())
        designHarmonics (designedFrequency);
}

bool LowEnd::designSplit() noexcept
{
    const float hz = frequencyGlide.now;
    if (hz == designedFrequency)
        return false;
    designedFrequency = hz;

    BiquadCoeffs lp, hp;
    lp.makeButterworth (false, sampleRate, hz);
    hp.makeButterworth (true, sampleRate, hz);
    // Two equal Butterworth sections in series put each band 6 dB down at the split frequency,
    // where the two bands add up in phase to full level.
    for (int i = 0; i < 2; ++i)
    {
        sections[lowPass1 + i].coeffs = lp;
        sections[lowPass2 + i].coeffs = lp;
        sections[highPass1 + i].coeffs = hp;
        sections[highPass2 + i].coeffs = hp;
    }
    return true;
}

void LowEnd::designHarmonics (float hz) noexcept
{
    // For a split at 100 Hz the harmonics pass between 50 and 250 Hz. The high-pass takes out the
    // constant part that rectifying creates, and the second harmonic of the upper bass still fits
    // below the low-pass.
    sections[harmonicsHighPass].coeffs.makeButterworth (true, sampleRate, 0.5 * hz);
    sections[harmonicsLowPass].coeffs.makeButterworth (false, sampleRate, 2.5 * hz);
}

void LowEnd::setSubLevel (float db) noexcept
{
    if (db == designedSubDb)
        return;
    designedSubDb = db;

    sections[subShelf1].coeffs.make (EqType::lowShelf, sampleRate, 50.0, 0.71, db);
    sections[subShelf2].coeffs = sections[subShelf1].coeffs;
}

void LowEnd::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    // A recursive filter feeds its state back into itself, so one NaN or infinity would otherwise
    // stay in the output for good.
    for (auto& s : sections)
        resetIfNotFinite (s);
    detector.resetIfNotFinite();

    runKernel ([&] (auto functions) { processWith<decltype (functions)> (first, second, n); });
}

template <typename Functions>
void LowEnd::processWith (float* first, float* second, int n) noexcept
{
    constexpr int capacity = TransientDetector::maxRun;

    // The split runs on both channels side by side: lanes low-pass first, second, then high-pass
    // first, second, each stage with the sums of one section at a time.
    BiquadLanes<4> split[2];
    // From here until handBack the lanes hold the running split states, and those in sections are
    // out of date.
    for (int stage = 0; stage < 2; ++stage)
        split[stage].take (sections[lowPass1 + stage], sections[lowPass2 + stage], sections[highPass1 + stage],
                           sections[highPass2 + stage]);

    alignas (32) float lows[2][capacity], highs[2][capacity], detected[capacity], factors[capacity], gainsDb[capacity];
    float blockActivity = 0.0f;
    for (int start = 0; start < n; start += capacity)
    {
        const int count = std::min (n - start, capacity);
        float* const out[2] { first + start, second + start };

        // While the split glides, the frequency of each step and where it fell, for the
        // harmonics' filters to follow at the same samples; a step comes at most every
        // stepSamples.
        int steps = 0;
        int stepStarts[capacity / EdgeGlide::stepSamples];
        float stepFrequencies[capacity / EdgeGlide::stepSamples];

        const auto splitPiece = [&] (int from, int pieceCount)
        {
            for (int i = from; i < from + pieceCount; ++i)
            {
                const simd::Float4 input { out[0][i], out[1][i], out[0][i], out[1][i] };
                const auto bands = split[1].process (split[0].process (input));
                lows[0][i] = bands[0];
                lows[1][i] = bands[1];
                highs[0][i] = bands[2];
                highs[1][i] = bands[3];
                // With both paths on, the detector hears the magnitude of their mean: 0.4 and 0.2
                // give 0.3, while 0.4 and -0.4 cancel to 0. With one path on it follows that one
                // alone.
                detected[i] = processFirst && processSecond ? std::abs ((bands[0] + bands[1]) * 0.5f)
                            : processFirst                  ? std::abs (bands[0])
                                                            : std::abs (bands[1]);
            }
        };
        if (frequencyGlide.moving)
            EdgeGlide::runInSteps (
                samplesToStep, count,
                [&] (int at)
                {
                    frequencyGlide.step();
                    if (! designSplit())
                        return;
                    // designSplit writes to sections only, so the lanes need the new coefficients
                    // as well; their states run on.
                    for (int stage = 0; stage < 2; ++stage)
                        split[stage].takeCoefficients (sections[lowPass1 + stage], sections[lowPass2 + stage],
                                                       sections[highPass1 + stage], sections[highPass2 + stage]);
                    // The harmonics' filters run later, in shapePiece, so the step is noted for
                    // them instead of being applied now.
                    stepStarts[steps] = at;
                    stepFrequencies[steps++] = designedFrequency;
                },
                splitPiece);
        else
            splitPiece (0, count);

        TransientDetector* const detectors[1] { &detector };
        const float* const inputs[1] { detected };
        const float punches[1] { punch }, sustains[1] { sustain };
        float* const factorOutputs[1] { factors };
        float* const gainOutputs[1] { gainsDb };
        TransientDetector::run<Functions> (detectors, inputs, count, punches, sustains, gainSmoothing, factorOutputs, gainOutputs);

        const auto shapePiece = [&] (int from, int to)
        {
            for (int i = from; i < to; ++i)
            {
                // The magnitude counts, so a cut of 6 dB reads the same as a boost of 6 dB.
                blockActivity = std::max (blockActivity, std::abs (gainsDb[i]));
                const float k = factors[i];
                // A path that is switched off skips the gain, the shelf and the harmonics, but
                // still gets the sum of its split bands and so the same phase shift as the other.
                float lo1 = lows[0][i], lo2 = lows[1][i];
                if (processFirst)
                    lo1 = sections[subShelf1].process (lo1 * k);
                if (processSecond)
                    lo2 = sections[subShelf2].process (lo2 * k);

                // The rectified band holds the even harmonics of what it carries.
                float h = 0.0f;
                // The harmonics come from the band before its gain factor, and both paths share
                // one signal. At zero the two filters do not run and their states stand still.
                if (harmonics > 0.0f)
                    h = harmonics * 0.7f * sections[harmonicsLowPass].process (sections[harmonicsHighPass].process (detected[i]));

                out[0][i] = lo1 + highs[0][i] + (processFirst ? h : 0.0f);
                out[1][i] = lo2 + highs[1][i] + (processSecond ? h : 0.0f);
            }
        };
        int from = 0;
        // With one step noted at sample 10 of a 32-sample piece, samples 0 to 9 use the old
        // harmonics' filters and 10 to 31 the new ones. A step at 0 makes the first run empty.
        for (int step = 0; step < steps; ++step)
        {
            shapePiece (from, stepStarts[step]);
            designHarmonics (stepFrequencies[step]);
            from = stepStarts[step];
        }
        shapePiece (from, count);
    }

    // Without this the next block would take up old filter states and click at its start.
    for (int stage = 0; stage < 2; ++stage)
        split[stage].handBack (sections[lowPass1 + stage], sections[lowPass2 + stage], sections[highPass1 + stage],
                               sections[highPass2 + stage]);

    activityDb.raise (blockActivity);
}
}
