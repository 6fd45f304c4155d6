#include "processor/PluginProcessor.h"

#include <cstdlib>

// Arbitrary bytes into the state restore: it must never crash, hang or read out of bounds.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool homeSet = []
    {
        char home[] = "/tmp/torlyn-fuzz-home-XXXXXX";
        if (const char* path = mkdtemp (home))
            setenv ("HOME", path, 1);
        return true;
    }();
    // Kept alive until the process ends: JUCE's shutdown must not race the exit-time destructors.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new xelo::XeloMasterProcessor();
    juce::ignoreUnused (homeSet, juce);

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    return 0;
}
