#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, AcceptsOnlyStereoInAndOut)
{
    xelo::XeloMasterProcessor processor;
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = Set::stereo();
    layout.inputBuses.getReference (0) = Set::disabled();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}
