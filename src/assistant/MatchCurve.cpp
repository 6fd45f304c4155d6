/*
 * Turns two learned band spectra into fifteen bell gains for the Match EQ. Control enters through
 * updateMatchCurve: curve shapes the difference between the spectra, then fitBells searches for
 * gains, asking bellsLevelDb what the gains found so far add up to. The two learned flags gate
 * this path, and with either unset both the stored curve and the gains handed over are zero.
 */
#include "assistant/MatchCurve.h"

#include "processor/PluginProcessor.h"
#include "processor/dsp/BiquadCoeffs.h"

#include <cmath>

namespace xelo::match
{
namespace
{
constexpr int sweeps = 16;
constexpr float stepSize = 0.6f; // below 1: neighbouring bells overlap, a full step would overshoot
constexpr float maxGainDb = 12.0f;
constexpr float outerLimitDb = 6.0f;
constexpr float silentBellDb = 0.01f;
}

int smoothingHalfWidth (float smoothPercent) noexcept
{
    const float s = juce::jlimit (0.0f, 1.0f, smoothPercent * 0.01f);
    // Halves go to the even neighbour, so the default 50 % reads 1.5 and gives 2.
    return (int) std::nearbyint (3.0f * s);
}

bands::Levels curve (const bands::Levels& reference, const bands::Levels& source, float smoothPercent) noexcept
{
    constexpr int last = bands::bandCount - 1;

    bands::Levels difference {};
    for (int i = 0; i <= last; ++i)
        difference[(size_t) i] = reference[(size_t) i] - source[(size_t) i];

    // Takes out the plain loudness difference: a source 6 dB below the reference in every band has
    // a mean of 6 and ends with a flat curve.
    const float mids = bands::alignmentMean (difference);
    for (auto& d : difference)
        d -= mids;

    const int w = smoothingHalfWidth (smoothPercent);
    bands::Levels smoothed {};
    for (int i = 0; i <= last; ++i)
    {
        float sum = 0.0f, weights = 0.0f;
        for (int k = -w; k <= w; ++k)
        {
            const float weight = (float) (w + 1 - std::abs (k));
            // Past either end the last band is repeated, so edge bands still get a full set of
            // weights. With w = 2 these are 1, 2, 3, 2, 1, and the sum is divided by 9.
            sum += weight * difference[(size_t) juce::jlimit (0, last, i + k)];
            weights += weight;
        }
        const bool outer = i < 2 || i > last - 2;
        const float limit = outer ? outerLimitDb : maxGainDb;
        smoothed[(size_t) i] = juce::jlimit (-limit, limit, sum / weights);
    }
    return smoothed;
}

double bellsLevelDb (const Gains& gainsDb, double frequency, double sampleRate) noexcept
{
    double level = 0.0;
    for (int k = 0; k < MatchEq::numSections; ++k)
    {
        const float gain = gainsDb[(size_t) k];
        const double centre = MatchEq::centreFrequency (k);
        if (std::abs (gain) <= silentBellDb || centre >= 0.45 * sampleRate)
            continue;

        BiquadCoeffs bell;
        bell.make (EqType::bell, sampleRate, centre, bellQ, gain);
        // Levels in dB add up because filters in series multiply their gains.
        level += bell.magnitudeDb (frequency, sampleRate);
    }
    return level;
}

Gains fitBells (const bands::Levels& correction, double sampleRate) noexcept
{
    // Each bell aims at its own band and half of each neighbour's weight.
    Gains targets {};
    // The first bell has no lower neighbour, so band 0 counts twice there, with 0.75 in all.
    for (int j = 0; j < MatchEq::numSections; ++j)
        targets[(size_t) j] = 0.25f * correction[(size_t) std::max (2 * j - 1, 0)] + 0.5f * correction[(size_t) (2 * j)]
                              + 0.25f * correction[(size_t) (2 * j + 1)];

    // Gauss-Seidel over the bells: each correction is seen by the next bell at once.
    Gains gains {};
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (int j = 0; j < MatchEq::numSections; ++j)
        {
            const double response = bellsLevelDb (gains, MatchEq::centreFrequency (j), sampleRate);
            // A bell on its own with a 4 dB target goes to 2.4, then 3.36, closing 60 % of the gap
            // per sweep. The repeated sweeps are for the overlap, as each neighbour's change moves
            // the response here.
            const float step = stepSize * (float) (targets[(size_t) j] - response);
            gains[(size_t) j] = juce::jlimit (-maxGainDb, maxGainDb, gains[(size_t) j] + step);
        }
    return gains;
}
}

namespace xelo
{
void XeloMasterProcessor::updateMatchCurve()
{
    bands::Levels correction {};
    match::Gains gains {};

    if (hasMatchReference && hasMatchSource)
    {
        bands::Levels reference {}, source {};
        std::copy (std::begin (matchReference), std::end (matchReference), reference.begin());
        std::copy (std::begin (matchSource), std::end (matchSource), source.begin());
        correction = match::curve (reference, source, paramRefs.match.smooth.get());
        gains = match::fitBells (correction, currentSampleRate.load());
    }

    std::copy (correction.begin(), correction.end(), std::begin (matchCurve));
    matchEq.handOver (gains);
}

void XeloMasterProcessor::clearMatchLearning()
{
    // The levels stay in their fields; they only stop counting as learned.
    hasMatchReference = false;
    hasMatchSource = false;
    // Must follow the cleared flags, or the old correction would be worked out again and stay in
    // the sound.
    updateMatchCurve();
}
}
