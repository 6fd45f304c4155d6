/*
 * Runs the assistant as a state machine on a timer: 1 captures a reference, 2 listens to the
 * track, 3 fine-tunes loudness, 4 learns the track, 5 is done and 0 is cancelled. The start
 * methods reset the shared analyser, progress and tick count through beginAssistantRun. Each tick
 * that hears audio advances the current stage, and its finish method runs once the stage's tick
 * count is reached. A loudness pass corrects the limiter threshold from the measured output, then
 * either asks for another pass or writes the report.
 */
#include "assistant/BandLevels.h"
#include "assistant/ParameterEdit.h"
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace xelo
{
namespace
{
constexpr int tickMs = 50;
constexpr float audioGateLufs = -50.0f;
constexpr const char* mutedInputMessage
    = "Waiting for audio... the input is muted: untick \"Mute audio input\" in Options > Audio/MIDI Settings.";

// Each stage ends on a count of ticks: progress is a float sum and would end some stages a tick late.
constexpr int captureTicks = 200;   // 10 s
constexpr int listeningTicks = 160; // 8 s
constexpr int learningTicks = 160;  // 8 s
constexpr int passTicks = 100;      // 5 s of output per loudness pass

// Step times ticks gives a stage's share of the bar: 200 x 0.005 = 1.0 for a capture, 160 x
// 0.00375 = 0.6 for listening, 160 x 0.00625 = 1.0 for learning.
constexpr float captureStep = 0.005f;
constexpr float listeningStep = 0.00375f; // listening fills the bar to 0.6, the passes the rest
constexpr float learningStep = 0.00625f;
// A pass adds about 0.13, so from 0.6 three passes reach about 0.99. A fourth stays at the limit,
// which leaves 1.0 to mean finished.
constexpr float passStep = 0.0012999999f; // the float just below 0.0013
constexpr float passProgressLimit = 0.99f;

constexpr int lastPassIndex = 3; // four passes at most
constexpr float loudnessTolerance = 0.25f;
constexpr float deepestThreshold = -23.9f; // practically the -24 dB limit
}

void XeloMasterProcessor::beginAssistantRun (int state, const juce::String& message)
{
    assistantAnalyzer.clear();
    assistantProgress = 0.0f;
    assistantTicks = 0;
    assistantState = state;
    assistantMessage = message;
    startTimer (tickMs);
}

void XeloMasterProcessor::startReferenceCapture()
{
    // The integrated loudness is stored with the reference, so it must not include what played
    // before the capture.
    inputMeter.requestReset();
    beginAssistantRun (1, "Capturing reference... play the loudest part of a finished track.");
}

void XeloMasterProcessor::startListening (int targetIndex)
{
    assistantTarget = targetIndex;
    // Any row outside the profiles needs a captured curve. Without one the run is refused before
    // the meter, timer or state is touched.
    if (! isProfileRow (targetIndex) && ! hasReferenceCurve)
    {
        assistantMessage = "No reference captured yet: play a reference track and press Capture Ref first.";
        return;
    }

    inputMeter.requestReset();
    beginAssistantRun (2, "Listening to your track... keep playback running.");
}

void XeloMasterProcessor::startTrackLearning()
{
    // No meter reset here: learning uses the band levels and reads no integrated loudness.
    beginAssistantRun (4, "Learning your track... keep its loudest part playing.");
}

void XeloMasterProcessor::cancelAssistant()
{
    stopTimer();
    assistantState = 0;
    assistantProgress = 0.0f;
    assistantMessage = "Assistant cancelled.";
}

void XeloMasterProcessor::timerCallback()
{
    // The timer serves a running assistant only.
    if (assistantState < 1 || assistantState > 4)
    {
        stopTimer();
        return;
    }

    // Nothing advances without audio: the passes listen to the output, the rest to the input.
    const auto& heard = assistantState == 3 ? outputMeter : inputMeter;
    // Written as a negated "greater than" so that a NaN reading also counts as no audio.
    if (! (heard.momentary.load() > audioGateLufs))
    {
        assistantMessage = inputMuted.load() ? mutedInputMessage : "Waiting for audio... start playback.";
        return;
    }

    switch (assistantState)
    {
        case 1:
            assistantMessage = "Capturing reference... keep the reference track playing.";
            addAnalysisFrame();
            assistantProgress += captureStep;
            if (++assistantTicks >= captureTicks)
                finishReferenceCapture();
            break;

        case 2:
            assistantMessage = "Listening to your track... keep playback running.";
            addAnalysisFrame();
            assistantProgress += listeningStep;
            if (++assistantTicks >= listeningTicks)
                finishSourceAnalysis();
            break;

        case 3:
            assistantMessage = "Fine-tuning loudness (pass " + juce::String (assistantPass + 1) + ")...";
            assistantProgress = std::min (assistantProgress + passStep, passProgressLimit);
            if (++assistantTicks >= passTicks)
                finishLoudnessPass();
            break;

        case 4:
            assistantMessage = "Learning your track... keep its loudest part playing.";
            addAnalysisFrame();
            assistantProgress += learningStep;
            if (++assistantTicks >= learningTicks)
                finishTrackLearning();
            break;

        default:
            break;
    }
}

void XeloMasterProcessor::addAnalysisFrame()
{
    assistantAnalyzer.addNewest (inputScope, currentSampleRate.load(), analysisLeft.data(), analysisRight.data());
}

void XeloMasterProcessor::finishReferenceCapture()
{
    stopTimer();
    storeReferenceAnalysis (bands::bandLevels (assistantAnalyzer), inputMeter.integrated.load());
    // One past the last profile index: the captured reference becomes the target, ready for the
    // next Listen.
    assistantTarget = (int) getTechnoProfiles().size();
    assistantProgress = 1.0f;
    assistantState = 5;
    assistantMessage = "Reference captured (" + juce::String (referenceLufs, 1)
                       + " LUFS). Now play YOUR track and press Listen to match it.";
}

void XeloMasterProcessor::finishTrackLearning()
{
    stopTimer();
    const auto levels = bands::bandLevels (assistantAnalyzer);
    std::copy (levels.begin(), levels.end(), std::begin (matchSource));
    hasMatchSource = true;
    updateMatchCurve();
    assistantProgress = 1.0f;
    assistantState = 5;
    assistantMessage = hasMatchReference
                           ? "Your track is learned. Switch Match EQ on and set how much of the reference's tone you want."
                           : "Your track is learned. Now capture a reference (Capture Ref, or load a reference file).";
}

// One step of a feedback loop. With threshold -6, measured -12 and target -9 LUFS, the error is 3
// dB and 3 / 0.8 = 3.75, so the threshold goes to -9.75. If the next pass measures -9.6, the slope
// becomes 2.4 / 3.75 = 0.64, and the remaining 0.6 dB moves the threshold to about -10.69.
void XeloMasterProcessor::finishLoudnessPass()
{
    const auto profile = currentTargetProfile();
    const float target = profile.targetLufs;
    const float measured = outputMeter.integrated.load();
    const float error = target - measured;
    const float threshold = paramRefs.max.threshold.get();

    // Output loudness gained per dB of threshold lowered: a limiter's usual figure until two
    // passes at different thresholds have measured it.
    float slope = 0.8f;
    // Nearly equal thresholds would divide by almost nothing. The lower clamp keeps a flat or
    // negative slope from causing a huge step or one in the wrong direction.
    if (assistantPass > 0 && std::abs (threshold - lastPassThreshold) > 0.05f)
        slope = juce::jlimit (0.15f, 1.0f, (measured - lastPassLufs) / (lastPassThreshold - threshold));

    // Stored after the slope is worked out, which needs the previous pass's values.
    lastPassThreshold = threshold;
    lastPassLufs = measured;

    const float newThreshold = juce::jlimit (-24.0f, 0.0f, threshold - error / slope);
    writeAsEdit (parameters, id::maxThreshold, newThreshold);

    bool another = false;
    // The index is compared before it is incremented: 0, 1 and 2 allow another pass, 3 does not. A
    // threshold at either end of its range also stops the loop, as it has no room left to move.
    if (std::abs (error) > loudnessTolerance)
        another = assistantPass++ < lastPassIndex && newThreshold < -0.05f && newThreshold > deepestThreshold;

    if (another)
    {
        // The next pass needs a full tick count and a loudness reading free of output made at the
        // old threshold.
        assistantTicks = 0;
        outputMeter.requestReset();
        return;
    }

    stopTimer();
    assistantReport.add ("Loudness: limiter threshold " + juce::String (newThreshold, 1) + " dB took the track from "
                         + juce::String (assistantSourceLufs, 1) + " to " + juce::String (measured, 1) + " LUFS (target "
                         + juce::String (target, 1) + "), peaks held under " + juce::String (profile.ceilingDb, 1)
                         + " dBTP.");
    // For a target of -8 LUFS the report says 6.0 dB quieter.
    if (target > -10.0f)
        assistantReport.add ("Streaming: services play this about " + juce::String (target + 14.0f, 1)
                             + " dB quieter (they aim for around -14 LUFS). Use the streaming preview to hear it.");

    assistantProgress = 1.0f;
    assistantState = 5;
    if (newThreshold <= deepestThreshold)
        assistantMessage = "Done, but the target needs more than 24 dB of drive. Raise Input Gain or pick a quieter target.";
    else
        assistantMessage = profile.name + " done. Source " + juce::String (assistantSourceLufs, 1) + " LUFS, target "
                           + juce::String (target, 1) + " LUFS. Check the Low End page and fine-tune by ear.";
}
}
