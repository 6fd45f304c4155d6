#pragma once

#include "processor/modules/VintageComp.h"

#include <array>

namespace xelo
{
// The vintage compressor's input/output curve as it sounds: steady 1 kHz tones from -48 dB to
// 0 dB, one level after the other, through the module's own code at the given settings, the
// output level taken as its RMS against the input's. So the feedback, the Vari-Mu's 1.6 times
// reduction and saturation, the detectors' ripple, makeup and mix all show as they are heard.
// Message thread; measured again only when the settings or the rate change.
class CompCurve
{
public:
    static constexpr float lowestDb = -48.0f;
    static constexpr float stepDb = 1.0f;
    static constexpr int points = 49; // -48 dB to 0 dB

    // Measures again when the settings or the rate differ from the last measurement's; returns
    // true when it did.
    bool update (const VintageComp::Settings& settings, double sampleRate);

    // Output level in dB for an input level in dB, straight between the measured points and
    // held beyond the ends.
    float outputDb (float inputDb) const noexcept;

private:
    void measure();

    std::array<float, points> levels {};
    VintageComp::Settings measured;
    double measuredRate = 0.0;
};
} // namespace xelo
