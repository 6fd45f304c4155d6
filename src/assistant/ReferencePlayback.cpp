#include "processor/PluginProcessor.h"

namespace xelo
{
void XeloMasterProcessor::rebuildReferencePlayback()
{
    const juce::ScopedLock fileLock (referenceLock);

    juce::AudioBuffer<float> copy;
    const int frames = referenceAudio.getNumSamples();
    const int channels = referenceAudio.getNumChannels();

    if (frames > 0 && channels > 0 && referenceFileRate > 0.0)
    {
        const int last = juce::jmin (1, channels - 1);
        if (std::abs (referenceFileRate - currentSampleRate) < 1.0)
        {
            copy.setSize (2, frames);
            copy.copyFrom (0, 0, referenceAudio, 0, 0, frames);
            copy.copyFrom (1, 0, referenceAudio, last, 0, frames);
        }
        else
        {
            const double ratio = referenceFileRate / currentSampleRate;
            const int length = (int) (frames / ratio) - 8;
            if (length >= 9)
            {
                copy.setSize (2, length);
                for (int ch = 0; ch < 2; ++ch)
                {
                    juce::LagrangeInterpolator interpolator;
                    interpolator.process (ratio, referenceAudio.getReadPointer (ch == 0 ? 0 : last),
                                          copy.getWritePointer (ch), length);
                }
            }
        }
    }

    // The old copy is freed here, outside the spin lock, when `copy` goes out of scope.
    const juce::SpinLock::ScopedLockType swapLock (playbackLock);
    std::swap (referencePlayback, copy);
}

void XeloMasterProcessor::removeReference()
{
    {
        const juce::ScopedLock fileLock (referenceLock);
        referenceAudio.setSize (0, 0);
        referenceFileRate = 0.0;
    }
    referenceName.clear();
    referencePath.clear();
    referenceOverview.clear();
    referenceLoaded.store (false);
    referenceLoudness.store (-100.0f);
    rebuildReferencePlayback();

    int playingReference = 2;
    monitorSource.compare_exchange_strong (playingReference, 0);
}
}
