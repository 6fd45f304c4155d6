#include "processor/PluginProcessor.h"

#include <soxr.h>

#include <limits>
#include <new>

namespace xelo
{
bool XeloMasterProcessor::tryAllocateStereo (juce::AudioBuffer<float>& buffer, int frames)
{
    // The framework's buffer throws when the heap refuses, and is left pointing at freed
    // memory: it becomes an empty one, which takes no memory, and nothing leaves here.
    try
    {
        buffer.setSize (2, frames);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        buffer = juce::AudioBuffer<float>();
        return false;
    }
}

bool XeloMasterProcessor::makePlaybackCopy (const juce::AudioBuffer<float>& audio, double fileRate, double deviceRate,
                                            juce::AudioBuffer<float>& copy)
{
    copy = juce::AudioBuffer<float>();
    const int frames = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    if (frames <= 0 || channels <= 0 || ! (fileRate > 0.0) || ! (deviceRate > 0.0))
        return true;

    const float* source[2] = { audio.getReadPointer (0), audio.getReadPointer (juce::jmin (1, channels - 1)) };
    const bool sameRate = std::abs (fileRate - deviceRate) < 1.0;
    const double length = sameRate ? (double) frames : std::floor ((double) frames * deviceRate / fileRate);
    if (length < 1.0)
        return true;
    if (length > (double) std::numeric_limits<int>::max())
        return false;

    if (! tryAllocateStereo (copy, (int) length))
        return false;

    if (sameRate)
    {
        for (int ch = 0; ch < 2; ++ch)
            copy.copyFrom (ch, 0, source[ch], frames);
        return true;
    }

    // Band-limited: a file above the device's rate must not fold its top octave down into
    // the audible band. Linear phase, so the copy stays aligned with the file.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    const auto runtime = soxr_runtime_spec (1);
    float* destination[2] = { copy.getWritePointer (0), copy.getWritePointer (1) };
    size_t consumed = 0, written = 0;
    const soxr_error_t error = soxr_oneshot (fileRate, deviceRate, 2, source, (size_t) frames, &consumed, destination,
                                             (size_t) copy.getNumSamples(), &written, &io, &quality, &runtime);
    if (error != nullptr)
    {
        copy = juce::AudioBuffer<float>();
        return false;
    }
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (destination[ch] + written, copy.getNumSamples() - (int) written);
    return true;
}

void XeloMasterProcessor::swapInPlayback (juce::AudioBuffer<float>& copy)
{
    // Only the two buffer descriptions change hands under the spin lock: the old copy leaves
    // in `copy` and is freed by the caller, outside it.
    const juce::SpinLock::ScopedLockType swapLock (playbackLock);
    std::swap (referencePlayback, copy);
}

void XeloMasterProcessor::rebuildReferencePlayback()
{
    const juce::ScopedLock fileLock (referenceLock);

    juce::AudioBuffer<float> copy;
    makePlaybackCopy (referenceAudio, referenceFileRate, currentSampleRate.load(), copy); // failing, nothing plays
    swapInPlayback (copy);
}

void XeloMasterProcessor::removeReference()
{
    juce::AudioBuffer<float> dropped (2, 0);
    {
        const juce::ScopedLock fileLock (referenceLock);
        std::swap (referenceAudio, dropped);
        referenceFileRate = 0.0;
    }
    rebuildReferencePlayback();

    referenceLoaded.store (false);
    referenceLoudness.store (-100.0f);
    referenceName.clear();
    referencePath.clear();
    referenceOverview.clear();

    int playingReference = 2;
    monitorSource.compare_exchange_strong (playingReference, 0);
}
}
