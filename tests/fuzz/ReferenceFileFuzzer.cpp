#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <cstring>

// Arbitrary bytes as a reference file, through the whole load: opening, reading, measuring,
// the overview and the playback copy. It must never crash, hang, trip a sanitizer or take
// memory the bytes do not hold. The file's extension follows its first bytes, so that every
// reader gets the inputs that look like its own; anything else is an MP3 to FFmpeg.
// In the fuzz build: ReferenceFileFuzzer -max_len=200000 -timeout=10 -rss_limit_mb=1024
// build-fuzz/reference-corpus (scripts/fuzz seeds it with the hostile files and runs it)
namespace
{
const char* extensionFor (const uint8_t* data, size_t size)
{
    auto startsWith = [&] (size_t at, const char* tag) { return size >= at + 4 && std::memcmp (data + at, tag, 4) == 0; };
    if (startsWith (0, "RIFF") || startsWith (0, "RF64"))
        return ".wav";
    if (startsWith (0, "FORM"))
        return ".aiff";
    if (startsWith (0, "fLaC"))
        return ".flac";
    if (startsWith (0, "OggS"))
        return ".ogg";
    if (startsWith (4, "ftyp"))
        return ".m4a";
    return ".mp3";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File folder = []
    {
        char home[] = "/tmp/torlyn-fuzz-home-XXXXXX";
        const char* path = mkdtemp (home);
        if (path != nullptr)
            setenv ("HOME", path, 1);
        return juce::File (path != nullptr ? juce::String (path) : juce::String ("/tmp"));
    }();
    // Kept alive until the process ends: JUCE's shutdown must not race the exit-time destructors.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = []
    {
        auto* p = new xelo::XeloMasterProcessor();
        p->prepareToPlay (48000.0, 512);
        return p;
    }();
    juce::ignoreUnused (juce);

    const auto file = folder.getChildFile (juce::String ("input") + extensionFor (data, size));
    if (! file.replaceWithData (data, size))
        return 0;
    processor->loadReferenceFile (file);
    file.deleteFile();
    return 0;
}
