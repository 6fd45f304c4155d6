#include "ProcessMemory.h"
#include "processor/PluginProcessor.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>

// Loads reference files into a processor prepared at 48 kHz, each in a process of its own, and
// prints a table: the result, the time the load took, its peak memory above what the process
// held before it, and what the reference keeps afterwards (its audio and its playback copy).
// Without arguments: every file of the hostile-file corpus, then two genuine 10-minute tracks
// (44.1 and 96 kHz, 24 bit) written to a temporary folder first.
//
//   ReferenceLoadBench [FILE...]
namespace
{
using namespace xelo::test;

constexpr double deviceRate = 48000.0;
// A load that takes longer than this counts as hanging and is ended.
constexpr int patienceSeconds = 30;
// The machine is shared: a load is not let near all of its memory.
constexpr rlim_t addressSpaceLimit = (rlim_t) 12 << 30;

// Run in the child: one load, one line of results on `out`.
void measure (const juce::File& file, int out)
{
    const rlimit cap { addressSpaceLimit, addressSpaceLimit };
    setrlimit (RLIMIT_AS, &cap);

    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<xelo::XeloMasterProcessor>();
    processor->prepareToPlay (deviceRate, 512);

    const long before = statusKiB ("VmRSS");
    restartPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    const auto message = processor->loadReferenceFile (file);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const long peak = statusKiB ("VmHWM");

    const double keptBytes = 4.0 * ((double) processor->referenceAudio.getNumChannels() * processor->referenceAudio.getNumSamples()
                                    + (double) processor->referencePlayback.getNumChannels() * processor->referencePlayback.getNumSamples());
    const auto result = message.isEmpty()
                            ? juce::String (processor->referenceAudio.getNumSamples()) + " frames at "
                                  + juce::String (processor->referenceFileRate) + " Hz"
                            : message.upToFirstOccurrenceOf (".", false, false);
    const auto line = result + "|" + juce::String (seconds, 3) + "|" + juce::String ((peak - before) / 1024.0, 1) + "|"
                    + juce::String (keptBytes / (1024.0 * 1024.0), 1) + "\n";
    (void) ::write (out, line.toRawUTF8(), line.getNumBytesAsUTF8());
}

juce::String runOne (const juce::File& file)
{
    int channel[2];
    if (pipe (channel) != 0)
        return "no pipe";

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        close (channel[0]);
        measure (file, channel[1]);
        std::_Exit (0);
    }
    close (channel[1]);

    int status = 0;
    bool ended = false;
    while (! ended && std::chrono::steady_clock::now() - start < std::chrono::seconds (patienceSeconds))
    {
        ended = waitpid (child, &status, WNOHANG) == child;
        if (! ended)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    std::string text;
    char buffer[512];
    if (ended)
        for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) got);
    close (channel[0]);

    if (! ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
        return "hangs (ended after " + juce::String (patienceSeconds) + " s)|-|-|-";
    }
    if (WIFSIGNALED (status))
        return "killed by signal " + juce::String (WTERMSIG (status)) + "|-|-|-";
    return juce::String (text).trimEnd();
}

// Ten minutes of something like a finished track: pink-ish noise under a kick every half second.
juce::File writeGenuineTrack (const juce::File& folder, double rate)
{
    const auto file = folder.getChildFile ("genuine-" + juce::String ((int) rate) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return {};

    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    const int block = 65536;
    const juce::int64 total = (juce::int64) (600.0 * rate);
    juce::AudioBuffer<float> audio (2, block);
    float low[2] {};
    for (juce::int64 done = 0; done < total; done += block)
    {
        const int n = (int) std::min ((juce::int64) block, total - done);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (done + i) / rate;
                const double beat = std::fmod (t, 0.5);
                low[ch] = 0.98f * low[ch] + 0.02f * noise (random);
                const float kick = (float) (0.6 * std::exp (-beat * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * beat));
                audio.setSample (ch, i, kick + 2.0f * low[ch] + 0.2f * noise (random));
            }
        writer->writeFromAudioSampleBuffer (audio, 0, n);
    }
    return file;
}
} // namespace

int main (int argc, char** argv)
{
    juce::Array<juce::File> files;
    juce::TemporaryFile genuineFolder;
    for (int i = 1; i < argc; ++i)
        files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    if (files.isEmpty())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (TORLYN_HOSTILE_FILES), false, "*.wav;*.aiff;*.flac;*.ogg;*.mp3"))
            files.add (entry.getFile());
        files.sort();

        genuineFolder.getFile().createDirectory();
        for (const double rate : { 44100.0, 96000.0 })
            files.add (writeGenuineTrack (genuineFolder.getFile(), rate));
    }

    std::cout << "| file | bytes | result | time (s) | peak above start (MB) | kept (MB) |\n|---|---|---|---|---|---|" << std::endl;
    for (const auto& file : files)
    {
        auto fields = juce::StringArray::fromTokens (runOne (file), "|", "");
        while (fields.size() < 4)
            fields.add ("-");
        std::cout << "| " << file.getFileName() << " | " << file.getSize() << " | " << fields.joinIntoString (" | ") << " |" << std::endl;
    }

    genuineFolder.getFile().deleteRecursively();
    return 0;
}
