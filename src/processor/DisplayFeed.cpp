/*
 * Binds each display reference to the processor or module member behind it; no value is read or
 * copied here.
 */
#include "processor/DisplayFeed.h"

#include "processor/PluginProcessor.h"

namespace xelo
{
// The array references carry their length in their type, so a module with a different number of
// bands would not compile here.
DisplayFeed::DisplayFeed (XeloMasterProcessor& p)
    : inputScope (p.inputScope),
      outputScope (p.outputScope),
      peakHolds (p.peakHolds),
      outputLoudness (p.outputMeter),
      sampleRate (p.currentSampleRate),
      equalizerMovement (p.eqMovement),
      lowEndActivity (p.lowEnd.activityDb),
      dynamicsReduction (p.multibandDynamics.gainReductionDb),
      dynamicsDetectorPeak (p.multibandDynamics.detectorPeak),
      transientsActivity (p.transients.activityDb),
      clipperOverCeiling (p.clipper.overCeilingDb),
      maximizerReduction (p.maximizer.gainReductionDb),
      tapeSaturation (p.tape.saturationLevel),
      vintageReduction (p.vintageComp.gainReductionDb),
      resonanceReductions (p.resonance.reductionDisplay)
{
}
}
