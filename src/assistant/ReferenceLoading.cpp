#include "assistant/AudioAllocation.h"
#include "assistant/FFmpegAudioFormat.h"
#include "assistant/ReferenceFileAnalysis.h"
#include "assistant/ScreenedPcmReader.h"
#include "kit/RegularFile.h"
#include "processor/PluginProcessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace xelo
{
namespace
{
const char* const unreadableMessage =
    "That file could not be read. WAV, AIFF, FLAC, Ogg, MP3 and M4A files can be loaded; this one may be damaged or in "
    "another format.";
const char* const shortMessage = "That file is shorter than a second.";
const char* const silentMessage = "That file is silent.";

constexpr double longestSeconds = 600.0;
constexpr double lowestRate = 8000.0;
// Above any converter that exists: a header that claims more is damaged.
constexpr double highestRate = 768000.0;
constexpr float quietestLufs = -60.0f;
constexpr int overviewPoints = 400;
// A restored path is opened without asking anyone; a file larger than this is not one the
// user chose as a finished track.
constexpr juce::int64 largestRestoredBytes = (juce::int64) 16 << 30;

// The file is read, measured and kept piece by piece: what it takes follows what it holds,
// never what its header claims.
constexpr int pieceFrames = 65536;
// Two channels of a block are larger than the allocator's largest threshold for giving a
// request a mapping of its own (32 MiB), so a block freed goes back to the system at once.
constexpr int blockFrames = 64 * pieceFrames;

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

std::unique_ptr<juce::AudioFormatReader> openWithFFmpeg (std::unique_ptr<juce::InputStream> file)
{
    if (file == nullptr)
        return {};
    FFmpegAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.release(), true));
}

// The readers of a file, tried in this order by the extensions they claim. The framework's
// WAV and AIFF readers get a screened header; everything compressed goes through FFmpeg,
// which, unlike the framework's FLAC, Ogg Vorbis and MP3 readers, tells where the data ends.
struct ReaderChoice
{
    const char* extensions;
    std::unique_ptr<juce::AudioFormatReader> (*open) (std::unique_ptr<juce::InputStream>);
};

const ReaderChoice readerChoices[] = {
    { ".wav;.bwf", openScreenedWav },
    { ".aiff;.aif", openScreenedAiff },
    { ".flac;.ogg;.mp3;.m4a", openWithFFmpeg },
};

// A damaged float file must not put NaN or infinity into the meters, the spectrum or the
// monitor.
void silenceNonFinite (juce::AudioBuffer<float>& audio, int start, int n)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* samples = audio.getWritePointer (ch, start);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

// The audio as it was read: blocks of blockFrames two-channel frames, the last one partly filled.
struct ReadAudio
{
    std::vector<juce::AudioBuffer<float>> blocks;
    juce::int64 frames = 0;
};

// Reads up to the end of the file's data or its first 600 s, piece by piece, and measures
// each piece. False when the reader fails or the memory is not there.
bool readPieces (juce::AudioFormatReader& reader, ReadAudio& audio, ReferenceFileAnalysis& analysis)
{
    const auto longest = (juce::int64) (longestSeconds * reader.sampleRate);
    while (audio.frames < std::min (longest, reader.lengthInSamples))
    {
        const int offset = (int) (audio.frames % blockFrames);
        if (offset == 0)
        {
            audio.blocks.emplace_back();
            if (! tryAllocateStereo (audio.blocks.back(), blockFrames))
                return false;
        }
        auto& block = audio.blocks.back();

        const int wanted = (int) std::min ({ (juce::int64) pieceFrames, longest - audio.frames, reader.lengthInSamples - audio.frames });
        if (! reader.read (&block, offset, wanted, audio.frames, true, true))
            return false;

        // A reader whose data ended early says so by lowering its length.
        const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, reader.lengthInSamples - audio.frames);
        silenceNonFinite (block, offset, n);
        analysis.process (block.getReadPointer (0, offset), block.getReadPointer (1, offset), n);
        audio.frames += n;
        if (n < wanted)
            break;
    }
    return true;
}

// The blocks in one buffer of exactly the frames read, each block freed as soon as it is
// copied, so that the two never both hold the whole file.
bool joinBlocks (ReadAudio& read, juce::AudioBuffer<float>& audio)
{
    // At most 600 s at 768 kHz: the frame count fits an int.
    if (! tryAllocateStereo (audio, (int) read.frames))
        return false;

    int at = 0;
    for (auto& block : read.blocks)
    {
        const int n = (int) std::min ((juce::int64) blockFrames, read.frames - at);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, at, block, ch, 0, n);
        block = juce::AudioBuffer<float>();
        at += n;
    }
    read.blocks.clear();
    return true;
}

std::vector<float> overviewOf (const juce::AudioBuffer<float>& audio)
{
    const int n = audio.getNumSamples();
    std::vector<float> overview ((size_t) overviewPoints);
    for (int i = 0; i < overviewPoints; ++i)
    {
        // 399 x 600 s at 48 kHz is past the range of an int.
        const auto from = (juce::int64) i * n / overviewPoints;
        const auto to = std::max (from + 1, (juce::int64) (i + 1) * n / overviewPoints);
        overview[(size_t) i] = std::max (audio.getMagnitude (0, (int) from, (int) (to - from)),
                                         audio.getMagnitude (1, (int) from, (int) (to - from)));
    }
    return overview;
}
} // namespace

juce::String XeloMasterProcessor::loadReferenceFile (const juce::File& file)
{
    const WaitCursor waitCursor;

    // Open and read: the first reader claiming the file's extension that reads it to its end.
    double rate = 0.0;
    ReadAudio read;
    std::unique_ptr<ReferenceFileAnalysis> analysis;
    for (const auto& choice : readerChoices)
    {
        if (! file.hasFileExtension (choice.extensions))
            continue;
        const auto reader = choice.open (qv::openRegularFile (file));
        if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples < 0 || ! std::isfinite (reader->sampleRate)
            || reader->sampleRate > highestRate)
            continue;
        if (reader->sampleRate < lowestRate)
            return shortMessage;

        read = ReadAudio();
        analysis = std::make_unique<ReferenceFileAnalysis> (reader->sampleRate);
        if (readPieces (*reader, read, *analysis))
        {
            rate = reader->sampleRate;
            break;
        }
        read = ReadAudio();
    }
    if (rate == 0.0)
        return unreadableMessage;

    if (read.frames < (juce::int64) rate)
        return shortMessage;
    const auto analysed = analysis->finish();
    analysis.reset(); // its per-frame records are not needed past here
    const float loudness = analysed.integratedLufs;
    if (read.frames < bands::frameSize || analysed.frames == 0 || loudness < quietestLufs)
        return silentMessage;

    juce::AudioBuffer<float> audio;
    if (! joinBlocks (read, audio))
        return unreadableMessage;
    auto overview = overviewOf (audio);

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

    storeReferenceAnalysis (analysed.levels, loudness);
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
