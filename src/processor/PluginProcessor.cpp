#include "processor/PluginProcessor.h"

#include "params/ParameterLayout.h"

namespace xelo
{
XeloMasterProcessor::XeloMasterProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "XeloMasterState", createParameterLayout())
{
}

XeloMasterProcessor::~XeloMasterProcessor() = default;

const juce::String XeloMasterProcessor::getName() const { return "Torlyn Mastering"; }

void XeloMasterProcessor::prepareToPlay (double, int) {}
void XeloMasterProcessor::releaseResources() {}

void XeloMasterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

double XeloMasterProcessor::getTailLengthSeconds() const { return 0.1; }
bool XeloMasterProcessor::acceptsMidi() const { return false; }
bool XeloMasterProcessor::producesMidi() const { return false; }
bool XeloMasterProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* XeloMasterProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }
bool XeloMasterProcessor::hasEditor() const { return true; }

int XeloMasterProcessor::getNumPrograms() { return 1; }
int XeloMasterProcessor::getCurrentProgram() { return 0; }
void XeloMasterProcessor::setCurrentProgram (int) {}
const juce::String XeloMasterProcessor::getProgramName (int) { return {}; }
void XeloMasterProcessor::changeProgramName (int, const juce::String&) {}

void XeloMasterProcessor::getStateInformation (juce::MemoryBlock&) {}
void XeloMasterProcessor::setStateInformation (const void*, int) {}

bool XeloMasterProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new xelo::XeloMasterProcessor();
}
