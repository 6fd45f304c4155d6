#pragma once

#include "processor/dsp/ChannelMode.h"

namespace xelo
{
// The values an equaliser band's filters were last designed from.
struct EqBandSettings
{
    bool on = false;
    int type = 0; // EqType
    int chan = 0; // 0 Stereo, 1 Mid, 2 Side
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
    bool dyn = false;
    float thresh = -30.0f;
    float range = -4.0f; // negative cuts, positive boosts

    // Only the bands with a gain (Bell and the shelves) can follow their level.
    bool isDynamic() const noexcept { return on && dyn && type <= 2; }

    bool usesMid() const noexcept { return processesFirstPath (chan); }
    bool usesSide() const noexcept { return processesSecondPath (chan); }

    // The cuts run two identical sections for 24 dB per octave.
    int stages() const noexcept { return type == 3 || type == 4 ? 2 : 1; }

    // Floats compare by value, so a NaN always counts as a change.
    bool operator== (const EqBandSettings& other) const noexcept
    {
        return on == other.on && type == other.type && chan == other.chan && freq == other.freq
               && gain == other.gain && q == other.q && dyn == other.dyn && thresh == other.thresh
               && range == other.range;
    }

    bool operator!= (const EqBandSettings& other) const noexcept { return ! (*this == other); }
};
}
