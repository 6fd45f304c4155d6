#include "kit/BrennLink.h"

#include <cstdlib>

// Arbitrary bytes as the shared link file: one exchange must never crash, hang or read out
// of bounds, and must always leave a file this link can read back.
// In the fuzz build: LinkFileFuzzer -max_len=70000 -timeout=10 build-fuzz/link-corpus (scripts/fuzz runs it)
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = []
    {
        char home[] = "/tmp/torlyn-fuzz-home-XXXXXX";
        if (const char* path = mkdtemp (home))
            setenv ("HOME", path, 1);
        return juce::File ("~/Link.xml");
    }();
    // Kept alive until the process ends: JUCE's shutdown must not race the exit-time destructors.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* link = []
    {
        qv::BrennLink::fileOverride() = file;
        qv::BrennLink::lockNameOverride() = "TorlynLinkFuzz";
        auto* l = new qv::BrennLink ("Fuzz");
        l->stopTimer();
        return l;
    }();
    juce::ignoreUnused (juce);

    file.replaceWithData (data, size);

    // Parallel workers share the lock, so an exchange may be skipped.
    if (link->update (false) && juce::parseXML (file) == nullptr)
        std::abort();
    return 0;
}
