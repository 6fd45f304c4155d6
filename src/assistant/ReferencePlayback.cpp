#include "assistant/AudioAllocation.h"
#include "processor/PluginProcessor.h"

#include <soxr.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>

namespace xelo
{
namespace
{
// Frames per call of the converter: it holds a few filter lengths of state, never a second
// copy of the file.
constexpr size_t resamplerPiece = 65536;

using Resampler = std::unique_ptr<std::remove_pointer_t<soxr_t>, decltype (&soxr_delete)>;
} // namespace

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
    soxr_error_t error = nullptr;
    const Resampler resampler (soxr_create (fileRate, deviceRate, 2, &error, &io, &quality, &runtime), soxr_delete);

    const auto wanted = (size_t) copy.getNumSamples();
    size_t consumed = 0, written = 0;
    while (resampler != nullptr && error == nullptr && written < wanted)
    {
        // No input left: the converter's own delay line is flushed out.
        const size_t piece = std::min (resamplerPiece, (size_t) frames - consumed);
        const float* in[2] = { source[0] + consumed, source[1] + consumed };
        float* out[2] = { copy.getWritePointer (0, (int) written), copy.getWritePointer (1, (int) written) };
        size_t used = 0, made = 0;
        error = soxr_process (resampler.get(), piece > 0 ? in : nullptr, piece, &used, out, wanted - written, &made);
        consumed += used;
        written += made;
        if (used == 0 && made == 0)
            break;
    }
    if (error != nullptr || resampler == nullptr)
    {
        copy = juce::AudioBuffer<float>();
        return false;
    }
    for (int ch = 0; ch < 2 && written < wanted; ++ch)
        juce::FloatVectorOperations::clear (copy.getWritePointer (ch, (int) written), (int) (wanted - written));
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
