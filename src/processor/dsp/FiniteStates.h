#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/Crossover3.h"

#include <cmath>

namespace xelo
{
// One bad sample turns a filter's memory into NaN or infinity for good; the modules
// call these at the start of a block so that such a state comes back to rest.
inline void resetIfNotFinite (BiquadSection& section) noexcept
{
    if (! (std::isfinite (section.z1) && std::isfinite (section.z2)))
        section.reset();
}

inline void resetIfNotFinite (Crossover3& crossover) noexcept
{
    for (auto& channel : crossover.sections)
        for (auto& section : channel)
            resetIfNotFinite (section);
}
}
