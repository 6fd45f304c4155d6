#include "assistant/FFmpegAudioFormat.h"
#include "processor/PluginProcessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
const char* const unreadableMessage =
    "That file could not be read. WAV, AIFF and FLAC always work; MP3 and M4A work on Mac and Windows.";
const char* const shortMessage = "That file is shorter than a second.";
const char* const silentMessage = "That file is silent.";

constexpr double longestSeconds = 600.0;
constexpr double lowestRate = 8000.0;
// Above any converter that exists: a header that claims more is damaged.
constexpr double highestRate = 768000.0;
constexpr float quietestLufs = -60.0f;
constexpr int overviewPoints = 400;
constexpr int loudnessChunk = 4096;
// A restored path is opened without asking anyone; a file larger than this is not one the
// user chose as a finished track.
constexpr juce::int64 largestRestoredBytes = (juce::int64) 16 << 30;

// Opening a FIFO or a device for reading can wait for ever: only plain files are read.
bool isPlainFile (const juce::String& path, juce::int64& bytes)
{
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    bytes = (juce::int64) info.st_size;
    return true;
}

struct WaitCursor
{
    WaitCursor() { juce::MouseCursor::showWaitCursor(); }
    ~WaitCursor() { juce::MouseCursor::hideWaitCursor(); }
};

// The first reader that a format claiming the file's extension can make, the framework's
// formats first and the FFmpeg-backed one last.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), false);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new juce::MP3AudioFormat(), false);
    formats.registerFormat (new FFmpegAudioFormat(), false);
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// A damaged float file must not put NaN or infinity into the meters, the spectrum or the
// monitor.
void silenceNonFinite (juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* samples = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

juce::String XeloMasterProcessor::loadReferenceFile (const juce::File& file)
{
    const WaitCursor waitCursor;

    juce::int64 fileBytes = 0;
    const auto reader = isPlainFile (file.getFullPathName(), fileBytes) ? openReader (file) : nullptr;
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples < 0 || ! std::isfinite (reader->sampleRate)
        || reader->sampleRate > highestRate)
        return unreadableMessage;

    const double rate = reader->sampleRate;
    const juce::int64 frames = std::min (reader->lengthInSamples, (juce::int64) (longestSeconds * rate));
    if (rate < lowestRate || frames < (juce::int64) rate)
        return shortMessage;

    // At most 600 s at 768 kHz: the frame count fits an int from here on.
    juce::AudioBuffer<float> audio;
    if (! tryAllocateStereo (audio, (int) frames) || ! reader->read (&audio, 0, (int) frames, 0, true, true))
        return unreadableMessage;
    silenceNonFinite (audio);
    const int n = (int) frames;

    LoudnessMeter meter;
    meter.prepare (rate);
    for (int start = 0; start < n; start += loudnessChunk)
        meter.process (audio.getReadPointer (0, start), audio.getReadPointer (1, start), std::min (loudnessChunk, n - start));
    const float loudness = meter.integrated.load();

    if (n < bands::frameSize)
        return silentMessage;
    bands::Analyzer analyzer;
    std::vector<float> mono ((size_t) bands::frameSize);
    for (int offset = 0; offset + bands::frameSize <= n; offset += bands::frameSize / 2)
    {
        const float* left = audio.getReadPointer (0, offset);
        const float* right = audio.getReadPointer (1, offset);
        for (int i = 0; i < bands::frameSize; ++i)
            mono[(size_t) i] = (left[i] + right[i]) * 0.5f;
        analyzer.add (mono.data(), rate);
    }
    if (analyzer.frames == 0 || loudness < quietestLufs)
        return silentMessage;

    std::vector<float> overview ((size_t) overviewPoints);
    for (int i = 0; i < overviewPoints; ++i)
    {
        // 399 x 600 s at 48 kHz is past the range of an int.
        const auto from = (juce::int64) i * n / overviewPoints;
        const auto to = std::max (from + 1, (juce::int64) (i + 1) * n / overviewPoints);
        overview[(size_t) i] = std::max (audio.getMagnitude (0, (int) from, (int) (to - from)),
                                         audio.getMagnitude (1, (int) from, (int) (to - from)));
    }

    // Made before anything changes, so that a copy there is no memory for leaves the
    // previous reference as it was.
    const double deviceRate = currentSampleRate.load();
    juce::AudioBuffer<float> playback;
    if (! makePlaybackCopy (audio, rate, deviceRate, playback))
        return unreadableMessage;

    {
        const juce::ScopedLock fileLock (referenceLock);
        std::swap (referenceAudio, audio); // the previous file's audio is freed on return
        referenceFileRate = rate;
        referenceName = file.getFileNameWithoutExtension();
        referencePath = file.getFullPathName();
        referenceOverview = std::move (overview);
        referenceLoudness.store (loudness);
        // The device may have restarted at another rate while the file was read.
        if (currentSampleRate.load() == deviceRate)
            swapInPlayback (playback);
        else
            rebuildReferencePlayback();
    }
    referenceLoaded.store (true);

    storeReferenceAnalysis (analyzer, loudness);
    return {};
}

void XeloMasterProcessor::loadPendingReference()
{
    // Taken once, also when it names the file already loaded: a path left waiting would bring
    // that file back on a later update after the user removed it.
    const juce::String path = pendingReferencePath;
    pendingReferencePath.clear();
    if (path.isEmpty() || path == referencePath)
        return;

    // The home-folder shorthand and relative paths depend on who runs the app and from where.
    juce::int64 bytes = 0;
    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~') || ! isPlainFile (path, bytes)
        || bytes > largestRestoredBytes)
        return;

    // The state's own analysis stays; the file only brings the audio to play.
    const bool hadCurve = hasReferenceCurve, hadMatchReference = hasMatchReference;
    float curve[10], match[30];
    std::copy (std::begin (referenceCurve), std::end (referenceCurve), std::begin (curve));
    std::copy (std::begin (matchReference), std::end (matchReference), std::begin (match));
    const float lufs = referenceLufs;

    loadReferenceFile (juce::File (path));

    if (hadCurve)
    {
        std::copy (std::begin (curve), std::end (curve), std::begin (referenceCurve));
        referenceLufs = lufs;
    }
    if (hadMatchReference)
    {
        std::copy (std::begin (match), std::end (match), std::begin (matchReference));
        hasMatchReference = true;
        updateMatchCurve();
    }
}
}
