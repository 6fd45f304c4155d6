#include "ProcessMemory.h"
#include "ReferenceTestSupport.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

using namespace xelo;
using namespace xelo::test;

namespace
{
// Bounds that tell a hang or a runaway allocation from the few milliseconds and megabytes
// these files take (the exact figures come from bench/ReferenceLoadBench).
constexpr unsigned int longestLoadSeconds = 2;
constexpr double mostMegabytes = 150.0;

// What each file of tests/fixtures/hostile must give: a message, or a load of this many seconds
// (within `slack` frames: an MP3 may end on part of its encoder's padding).
struct HostileFile
{
    const char* name;
    juce::String message;
    double seconds = 0.0;
    int slack = 0;
};

const HostileFile hostileFiles[] = {
    // Frames wider than the framework's readers take in a pass, a negative channel count.
    { "wav-2881-channels.wav", unreadable },
    { "wav-1921-channels-24bit.wav", unreadable },
    { "wav-1441-channels-float.wav", unreadable },
    { "aiff-2881-channels.aiff", unreadable },
    { "aiff-negative-channels.aiff", unreadable },
    // Lengths claimed far beyond the data: only what the file holds is read.
    { "wav-claims-ten-minutes.wav", tooShort },
    { "wav-768k-claims-ten-minutes.wav", tooShort },
    { "rf64-claims-a-terabyte.wav", {}, 1.5 },
    { "aiff-384k-claims-long.aiff", tooShort },
    { "flac-716k-no-audio.flac", tooShort },
    { "flac-claims-2-to-the-36.flac", {}, 1.5 },
    { "ogg-768k-claims-long.ogg", tooShort },
    { "mp3-info-claims-long.mp3", {}, 2.0, 1152 },
    // Channel masks and metadata chunks the framework's readers never see.
    { "wav-mask-bit-31.wav", {}, 1.5 },
    { "wav-mask-bits-8-to-17.wav", {}, 1.5 },
    { "wav-mask-all-bits.wav", {}, 1.5 },
    { "wav-bext-claims-4gb.wav", {}, 1.5 },
    { "wav-smpl-claims-4gb.wav", {}, 1.5 },
    { "wav-inst-claims-4gb.wav", {}, 1.5 },
    { "wav-cue-claims-4gb.wav", {}, 1.5 },
    { "aiff-inst-claims-4gb.aiff", {}, 1.5 },
    // Decoded by FFmpeg: MPEG-2 and MPEG-2.5 at their own lengths, intensity stereo, a chain
    // of two streams with one serial number (the second cut short).
    { "mpeg2-22k-cbr.mp3", {}, 2.0, 576 },
    { "mpeg2-16k-vbr.mp3", {}, 2.0, 576 },
    { "mpeg25-11k-vbr.mp3", {}, 2.0, 576 },
    { "mpeg25-8k-cbr.mp3", {}, 2.0, 576 },
    { "mp3-intensity-stereo.mp3", {}, 1.5, 1152 },
    { "ogg-chained-same-serial.ogg", {}, 1.5 },
};

bool fail (const juce::String& why)
{
    std::cerr << why << std::endl;
    return false;
}

// In a child process: a good reference first, then the hostile file, which must give what the
// table says within the time and memory bounds, and leave the good one in place when refused.
bool loadsAsExpected (const HostileFile& expected)
{
    // Whatever goes wrong, the machine keeps its memory.
    const auto cap = (rlim_t) statusKiB ("VmSize") * 1024 + ((rlim_t) 2 << 30);
    const rlimit limit { cap, cap };
    setrlimit (RLIMIT_AS, &limit);

    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto previous = fixture ("reference.m4a");
    if (processor.loadReferenceFile (previous).isNotEmpty())
        return fail ("the good reference did not load");
    const float loudness = processor.referenceLoudness.load();
    const int playbackFrames = processor.referencePlayback.getNumSamples();

    const auto file = juce::File (TORLYN_TEST_FIXTURES).getChildFile ("hostile").getChildFile (expected.name);
    if (! file.existsAsFile() || file.getSize() >= 300 * 1024)
        return fail ("no small file " + file.getFullPathName());

    const long before = statusKiB ("VmRSS");
    restartPeakMemory();
    alarm (longestLoadSeconds);                       // a hang ends the process with SIGALRM
    const auto message = processor.loadReferenceFile (file);
    alarm (0);
    const double megabytes = (statusKiB ("VmHWM") - before) / 1024.0;

    if (message != expected.message)
        return fail ("gave \"" + message + "\"");
    if (megabytes > mostMegabytes)
        return fail ("took " + juce::String (megabytes, 1) + " MB");

    if (message.isEmpty())
    {
        const auto frames = (double) processor.referenceAudio.getNumSamples();
        const double wanted = expected.seconds * processor.referenceFileRate;
        if (frames < wanted || frames > wanted + expected.slack)
            return fail ("loaded " + juce::String (frames) + " frames, not " + juce::String (wanted));
        return processor.referencePath == file.getFullPathName() || fail ("not published");
    }

    if (! processor.referenceLoaded.load() || processor.referencePath != previous.getFullPathName()
        || processor.referenceLoudness.load() != loudness || processor.referencePlayback.getNumSamples() != playbackFrames)
        return fail ("the previous reference is gone");
    return true;
}
} // namespace

TEST (HostileReferenceFiles, EachIsRefusedOrLoadsWithinBounds)
{
    for (const auto& file : hostileFiles)
    {
        SCOPED_TRACE (file.name);
        EXPECT_EXIT (std::_Exit (loadsAsExpected (file) ? 0 : 1), ::testing::ExitedWithCode (0), "");
    }
}

TEST (HostileReferenceFiles, TheTableCoversTheWholeCorpus)
{
    // A file added to the folder without an expectation would never be tried.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (TORLYN_TEST_FIXTURES).getChildFile ("hostile"), false,
                                                            "*.wav;*.aiff;*.flac;*.ogg;*.mp3;*.m4a"))
        EXPECT_TRUE (std::any_of (std::begin (hostileFiles), std::end (hostileFiles),
                                  [&] (const HostileFile& f) { return entry.getFile().getFileName() == f.name; }))
            << entry.getFile().getFileName();
}
