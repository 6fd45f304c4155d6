#pragma once

#include "processor/meters/ActivityMeter.h"
#include "processor/meters/LoudnessMeter.h"
#include "processor/meters/ScopeBuffer.h"
#include "processor/modules/ResonanceTamer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace xelo
{
class XeloMasterProcessor;

// What the window shows of the audio thread's work, in one place, so that the pages and meters
// read it here instead of reaching into the modules. Every value is safe to read on the message
// thread while the audio thread writes it: the rings copy without a lock, the activity meters
// are taken with an exchange against zero, the rest are single atomics. It holds nothing of its
// own: the processor builds it over its members. A new display value is one member here and
// its line in the constructor.
class DisplayFeed
{
public:
    explicit DisplayFeed (XeloMasterProcessor& processor);

    ScopeBuffer& inputScope;                 // after the input gain
    ScopeBuffer& outputScope;                // the processed output
    ActivityMeter (&peakHolds)[4];           // sample peaks: input left, input right, output left, output right
    LoudnessMeter& outputLoudness;           // read only: its reset is a request to the processor
    const std::atomic<double>& sampleRate;   // of the last prepare

    ActivityMeter (&equalizerMovement)[8];   // per band, signed: the dynamic boost or cut, dB
    ActivityMeter& lowEndActivity;           // largest shaping gain, dB
    ActivityMeter (&dynamicsReduction)[3];   // per band, dB
    ActivityMeter (&dynamicsDetectorPeak)[3]; // per band, what its detector compared with the threshold, linear
    ActivityMeter (&transientsActivity)[3];  // per band, signed, dB
    ActivityMeter& clipperOverCeiling;       // dB
    ActivityMeter& maximizerReduction;       // dB
    ActivityMeter& tapeSaturation;           // 0 to 1
    ActivityMeter& vintageReduction;         // dB
    std::array<std::atomic<float>, ResonanceTamer::numDisplayBands>& resonanceReductions; // dB, stored per frame, not taken

private:
    JUCE_DECLARE_NON_COPYABLE (DisplayFeed)
};
}
