/*
 * Places the two edges of the three-band crossover and turns them into filter coefficients. reset,
 * setFrequencies and glideStep update the glides and then call design, which compares their values
 * with the edges last designed. prepare only marks the edges as undesigned, so setFrequencies must
 * follow before the coefficients suit the new rate.
 */
#include "processor/dsp/Crossover3.h"

#include <algorithm>

namespace xelo
{
namespace
{
void clearStates (Crossover3& crossover) noexcept
{
    for (auto& channel : crossover.sections)
        for (auto& section : channel)
            section.reset();
}

// Redesigns only the edges that changed; a NaN always counts as changed.
void design (Crossover3& crossover) noexcept
{
    const float lower = crossover.lowerGlide.now;
    // Taken from the gliding lower edge, so moving that one alone can move this: 1000 and 1100 Hz
    // give 1250 Hz.
    const float upper = std::max (crossover.upperGlide.now, 1.25f * lower);

    if (! (lower == crossover.lowerEdge))
    {
        crossover.lowerEdge = lower;
        BiquadCoeffs lowPass, highPass;
        lowPass.makeButterworth (false, crossover.sampleRate, lower);
        highPass.makeButterworth (true, crossover.sampleRate, lower);

        for (auto& channel : crossover.sections)
        {
            // Two equal Butterworth biquads in series make one fourth-order Linkwitz-Riley filter.
            channel[0].coeffs = channel[1].coeffs = lowPass;
            channel[2].coeffs = channel[3].coeffs = highPass;
        }
    }

    if (! (upper == crossover.upperEdge))
    {
        crossover.upperEdge = upper;
        BiquadCoeffs lowPass, highPass;
        lowPass.makeButterworth (false, crossover.sampleRate, upper);
        highPass.makeButterworth (true, crossover.sampleRate, upper);

        for (auto& channel : crossover.sections)
        {
            channel[4].coeffs = channel[5].coeffs = channel[8].coeffs = channel[9].coeffs = lowPass;
            channel[6].coeffs = channel[7].coeffs = channel[10].coeffs = channel[11].coeffs = highPass;
        }
    }
}
}

void Crossover3::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    lowerEdge = -1.0f;
    upperEdge = -1.0f;
    lowerGlide.prepare (sampleRate);
    upperGlide.prepare (sampleRate);
    samplesToStep = 0;
    clearStates (*this);
}

void Crossover3::reset() noexcept
{
    // Before the first setFrequencies both targets are -1, which equals the undesigned edges, so
    // design leaves the coefficients alone.
    lowerGlide.settle();
    upperGlide.settle();
    design (*this);
    clearStates (*this);
}

void Crossover3::setFrequencies (float lower, float upper) noexcept
{
    const bool wasGliding = gliding();
    lowerGlide.setTarget (lower);
    upperGlide.setTarget (upper);

    // A glide from rest takes its first step at the next sample.
    if (gliding() && ! wasGliding)
        samplesToStep = 0;

    // A glide has not moved its value yet, so this redesigns only after a jump or first placement.
    design (*this);
}

void Crossover3::glideStep() noexcept
{
    if (lowerGlide.moving)
        lowerGlide.step();
    if (upperGlide.moving)
        upperGlide.step();
    design (*this);
}
}
