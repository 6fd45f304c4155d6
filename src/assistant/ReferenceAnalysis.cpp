/*
 * Stores one analysis in two forms, an octave curve with its limited loudness and the raw band
 * levels, then refreshes the match correction from the latter.
 */
#include "assistant/ReferenceCurve.h"
#include "processor/PluginProcessor.h"

namespace xelo
{
void XeloMasterProcessor::storeReferenceAnalysis (const bands::Levels& levels, float integratedLufs)
{
    const auto curve = bands::referenceCurve (bands::octaveLevels (levels));

    std::copy (curve.begin(), curve.end(), std::begin (referenceCurve));
    referenceLufs = juce::jlimit (-20.0f, -4.0f, integratedLufs);
    hasReferenceCurve = true;

    std::copy (levels.begin(), levels.end(), std::begin (matchReference));
    hasMatchReference = true;
    // Needs the levels and the flag set first, since it reads both.
    updateMatchCurve();
}
}
