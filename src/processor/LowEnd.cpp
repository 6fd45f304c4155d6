/*
 * Splits two channels into a low and a high band, shapes the low band with a detector-driven gain,
 * a shelf and added harmonics, then sums the bands in place. prepare comes first, then
 * setFrequency and setSubLevel, which design the filters that process runs. The channel switches
 * decide which low bands are changed and which one drives the detector.
 */
#include "processor/LowEnd.h"

#include "processor/FiniteStates.h"

#include <cmath>

namespace xelo
{
void LowEnd::prepare (double newSampleRate) noexcept
{
    activityDb.store (0.0f);
    sampleRate = newSampleRate;
    for (auto& s : sections)
        s.reset();
    // Marks both designs as stale, so that the next setters rebuild them for the new rate even
    // when the settings have not moved.
    designedFrequency = -1.0f;
    designedSubDb = -100.0f;
    detector.prepare (sampleRate, 30.0, 400.0, 13.0);
    gainSmoothing = onePoleCoefficient (0.002, sampleRate);
}

void LowEnd::setFrequency (float hz) noexcept
{
    if (hz == designedFrequency)
        return;
    designedFrequency = hz;

    BiquadCoeffs lp, hp;
    lp.makeButterworth (false, sampleRate, hz);
    hp.makeButterworth (true, sampleRate, hz);
    // Each band is two equal sections in series, which makes low and high add up to a flat level
    // again.
    for (int i = 0; i < 2; ++i)
    {
        sections[lowPass1 + i].coeffs = lp;
        sections[lowPass2 + i].coeffs = lp;
        sections[highPass1 + i].coeffs = hp;
        sections[highPass2 + i].coeffs = hp;
    }
    // At a split of 100 Hz the harmonics are kept between about 50 and 250 Hz.
    sections[harmonicsHighPass].coeffs.makeButterworth (true, sampleRate, 0.5 * hz);
    sections[harmonicsLowPass].coeffs.makeButterworth (false, sampleRate, 2.5 * hz);
}

void LowEnd::setSubLevel (float db) noexcept
{
    if (db == designedSubDb)
        return;
    designedSubDb = db;

    sections[subShelf1].coeffs.make (EqType::lowShelf, sampleRate, 50.0, 0.71, db);
    // The same shelf for the second channel, which keeps its own state.
    sections[subShelf2].coeffs = sections[subShelf1].coeffs;
}

void LowEnd::process (float* first, float* second, int n) noexcept
{
    if (n <= 0)
        return;
    // These filters feed back, so one NaN would otherwise stay in them for every later block.
    for (auto& s : sections)
        resetIfNotFinite (s);
    detector.resetIfNotFinite();

    float blockActivity = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float x1 = first[i], x2 = second[i];
        float lo1 = sections[lowPass1 + 1].process (sections[lowPass1].process (x1));
        float lo2 = sections[lowPass2 + 1].process (sections[lowPass2].process (x2));
        const float hi1 = sections[highPass1 + 1].process (sections[highPass1].process (x1));
        const float hi2 = sections[highPass2 + 1].process (sections[highPass2].process (x2));

        // With both channels on they share one gain, taken from their average: 0.6 and 0.2 give
        // 0.4. With one on, only that channel drives it.
        const float x = processFirst && processSecond ? std::abs ((lo1 + lo2) * 0.5f)
                      : processFirst                  ? std::abs (lo1)
                                                      : std::abs (lo2);
        const float k = detector.run (x, punch, sustain, gainSmoothing);
        blockActivity = std::max (blockActivity, std::abs (detector.gainDb));

        // A channel that is off skips gain and shelf but is still split and summed, so both keep
        // the same crossover phase.
        if (processFirst)
            lo1 = sections[subShelf1].process (lo1 * k);
        if (processSecond)
            lo2 = sections[subShelf2].process (lo2 * k);

        // The rectified band holds the even harmonics of what it carries.
        float h = 0.0f;
        if (harmonics > 0.0f)
            h = harmonics * 0.7f * sections[harmonicsLowPass].process (sections[harmonicsHighPass].process (x));

        first[i] = lo1 + hi1 + (processFirst ? h : 0.0f);
        second[i] = lo2 + hi2 + (processSecond ? h : 0.0f);
    }

    // Keeps the largest value until the store is lowered elsewhere. A NaN fails every comparison,
    // so it needs its own test to be replaced.
    const float stored = activityDb.load();
    if (blockActivity > stored || std::isnan (stored))
        activityDb.store (blockActivity);
}
}
