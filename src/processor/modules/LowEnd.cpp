#include "processor/modules/LowEnd.h"

#include "processor/dsp/BiquadPair.h"
#include "processor/dsp/FiniteStates.h"

#include <cmath>

namespace xelo
{
void LowEnd::prepare (double newSampleRate) noexcept
{
    activityDb.reset();
    sampleRate = newSampleRate;
    for (auto& s : sections)
        s.reset();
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
    for (int i = 0; i < 2; ++i)
    {
        sections[lowPass1 + i].coeffs = lp;
        sections[lowPass2 + i].coeffs = lp;
        sections[highPass1 + i].coeffs = hp;
        sections[highPass2 + i].coeffs = hp;
    }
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
    for (auto& s : sections)
        resetIfNotFinite (s);
    detector.resetIfNotFinite();

    // The split runs on both channels side by side, with the sums of one section at a time.
    BiquadPair split[4];
    for (int stage = 0; stage < 2; ++stage)
    {
        split[stage].take (sections[lowPass1 + stage], sections[lowPass2 + stage]);
        split[2 + stage].take (sections[highPass1 + stage], sections[highPass2 + stage]);
    }

    float blockActivity = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const BiquadPair::FloatPair input { first[i], second[i] };
        const auto low = split[1].process (split[0].process (input));
        const auto high = split[3].process (split[2].process (input));
        float lo1 = low[0], lo2 = low[1];
        const float hi1 = high[0], hi2 = high[1];

        const float x = processFirst && processSecond ? std::abs ((lo1 + lo2) * 0.5f)
                      : processFirst                  ? std::abs (lo1)
                                                      : std::abs (lo2);
        const float k = detector.run (x, punch, sustain, gainSmoothing);
        blockActivity = std::max (blockActivity, std::abs (detector.gainDb));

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

    for (int stage = 0; stage < 2; ++stage)
    {
        split[stage].handBack (sections[lowPass1 + stage], sections[lowPass2 + stage]);
        split[2 + stage].handBack (sections[highPass1 + stage], sections[highPass2 + stage]);
    }

    activityDb.raise (blockActivity);
}
}
