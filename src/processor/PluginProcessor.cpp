#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "params/ParameterIds.h"
#include "params/ParameterLayout.h"
#include "processor/dsp/Decibels.h"

namespace xelo
{
XeloMasterProcessor::XeloMasterProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "XeloMasterState", createParameterLayout()),
      paramRefs (parameters)
{
    moduleOrder.store (packModuleOrder (module::defaultOrder));

    // A frame at 96 kHz takes the whole ring.
    analysisLeft.assign ((size_t) ScopeBuffer::size, 0.0f);
    analysisRight.assign ((size_t) ScopeBuffer::size, 0.0f);

    // Built here so that its first use is never on the audio thread.
    streamingServices();

    parameters.addParameterListener (id::matchSmooth, this);
}

XeloMasterProcessor::~XeloMasterProcessor()
{
    parameters.removeParameterListener (id::matchSmooth, this);
    cancelPendingUpdate();
    stopTimer();
}

const juce::String XeloMasterProcessor::getName() const { return "Torlyn Mastering"; }

void XeloMasterProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate that is not a positive number cannot size anything: stay unprepared.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
    {
        prepared = false;
        const juce::ScopedLock held (latencyLock);
        preparedLatency = -1;
        return;
    }

    const double fs = sampleRate;
    // The match fit depends on the rate; refit on the message thread, whichever thread prepares.
    if (fs != currentSampleRate.load())
        triggerAsyncUpdate();
    currentSampleRate.store (fs);
    subBlockSize = juce::jmax (32, maximumExpectedSamplesPerBlock);

    prepareEqualizer (fs);

    multibandDynamics.prepare (fs);

    // Exciter: oversampler for sub-blocks, crossover at twice the rate, dry path.
    exciter.prepare (fs, subBlockSize);

    prepareImager (fs);
    maximizer.prepare (fs);

    lowEnd.prepare (fs);

    // Clipper: oversampler for sub-blocks, meter and dry path.
    clipper.prepare (fs, subBlockSize);

    transients.prepare (fs);

    // Tape: oversampler for sub-blocks, filters at twice the rate, meter and dry path.
    tape.prepare (fs, subBlockSize);

    vintageComp.prepare (fs);

    // Resonance: a new FFT of the size for this rate.
    resonance.prepare (fs);

    // Match EQ: states cleared, sections rebuilt for the rate on the next block.
    matchEq.prepare (fs);

    for (auto& channelErrors : shapingErrors)
        channelErrors[0] = channelErrors[1] = 0.0f;

    inputMeter.prepare (fs);
    outputMeter.prepare (fs);

    const int gainRamp = (int) std::floor (0.05 * fs);
    inputGainSmoother.reset (gainRamp);
    outputGainSmoother.reset (gainRamp);
    driveSmoother.reset (gainRamp);
    previewSmoother.reset ((int) std::floor (0.3 * fs));
    const int monitorRamp = (int) std::floor (0.12 * fs);
    masterSmoother.reset (monitorRamp);
    originalSmoother.reset (monitorRamp);
    referenceSmoother.reset (monitorRamp);

    inputGainSmoother.setCurrentAndTargetValue (decibelsToGain (paramRefs.inputGain.get()));
    outputGainSmoother.setCurrentAndTargetValue (decibelsToGain (paramRefs.outputGain.get()));
    driveSmoother.setCurrentAndTargetValue (paramRefs.max.on.isOn() ? decibelsToGain (-paramRefs.max.threshold.get()) : 1.0f);
    previewSmoother.setCurrentAndTargetValue (1.0f);
    masterSmoother.setCurrentAndTargetValue (1.0f);
    originalSmoother.setCurrentAndTargetValue (0.0f);
    referenceSmoother.setCurrentAndTargetValue (0.0f);

    // Long enough for the longest chain delay at this rate.
    dryRing.size = (int) juce::nextPowerOfTwo ((int) (0.4 * fs) + 16384);
    dryRing.left.assign ((size_t) dryRing.size, 0.0f);
    dryRing.right.assign ((size_t) dryRing.size, 0.0f);
    dryRing.writePos = 0;

    prepared = true;

    updateDspParameters();
    {
        const juce::ScopedLock held (latencyLock);
        preparedLatency = computeLatency();
        setLatencySamples (preparedLatency);
    }
    rebuildReferencePlayback();
}

void XeloMasterProcessor::releaseResources() {}

int XeloMasterProcessor::computeLatency() const
{
    // Maximizer look-ahead + 5, the three oversamplers (each rounded) and the resonance
    // FFT size. Only prepared modules report their real delay: the oversamplers give
    // fractional figures until they are initialised, so this runs only once prepared.
    int latency = maximizer.getLatency();
    latency += exciter.getLatencySamples() + clipper.getLatencySamples() + tape.getLatencySamples();
    latency += resonance.getLatencySamples();
    return latency;
}

double XeloMasterProcessor::getTailLengthSeconds() const { return 0.1; }
bool XeloMasterProcessor::acceptsMidi() const { return false; }
bool XeloMasterProcessor::producesMidi() const { return false; }
bool XeloMasterProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* XeloMasterProcessor::createEditor() { return new XeloMasterEditor (*this); }
bool XeloMasterProcessor::hasEditor() const { return true; }

bool XeloMasterProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void XeloMasterProcessor::handleAsyncUpdate()
{
    updateMatchCurve();

    {
        const juce::ScopedLock held (latencyLock);
        if (preparedLatency >= 0 && preparedLatency != getLatencySamples())
            setLatencySamples (preparedLatency);
    }

    loadPendingReference();
}

void XeloMasterProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new xelo::XeloMasterProcessor();
}
