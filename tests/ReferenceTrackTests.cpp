#include "ProcessorTestSupport.h"
#include "ReferenceTestSupport.h"

using namespace xelo;
using namespace xelo::test;

namespace
{
// Puts audio made by `sample` (channel, frame) straight into the processor as a loaded file's.
template <typename Sample>
void setReferenceAudio (XeloMasterProcessor& processor, int channels, int frames, double fileRate, Sample&& sample)
{
    processor.referenceAudio.setSize (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            processor.referenceAudio.setSample (ch, i, sample (ch, i));
    processor.referenceFileRate = fileRate;
    processor.rebuildReferencePlayback();
}
} // namespace

TEST (ReferencePlaybackCopy, FollowsTheDeviceRate)
{
    struct Case
    {
        double fileRate, deviceRate;
        int channels, frames, expectedFrames;
    };
    const Case cases[] = {
        { 0.0, 44100.0, 2, 1000, 0 },         // no rate: nothing to play
        { 44100.0, 44100.0, 0, 0, 0 },        // no audio
        { 44100.5, 44100.0, 2, 1000, 1000 },  // within 1 Hz: a plain copy
        { 44100.0, 44100.0, 1, 1000, 1000 },  // mono fills both channels
        { 48000.0, 96000.0, 2, 1000, 2000 },  // the same duration at the device's rate
        { 96000.0, 48000.0, 2, 1000, 500 },
        { 44100.0, 48000.0, 2, 44100, 48000 },
        { 96000.0, 48000.0, 2, 1, 0 },        // less than a frame: empty
        { 0.001, 48000.0, 2, 1000, 0 },       // more frames than a buffer holds: empty
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz on " + juce::String (c.deviceRate) + " Hz");
        XeloMasterProcessor processor;
        processor.prepareToPlay (c.deviceRate, 512);
        setReferenceAudio (processor, c.channels, c.frames, c.fileRate, [] (int ch, int) { return ch == 0 ? 0.25f : -0.25f; });

        EXPECT_EQ (processor.referencePlayback.getNumSamples(), c.expectedFrames);
        if (c.expectedFrames > 0)
        {
            ASSERT_EQ (processor.referencePlayback.getNumChannels(), 2);
            const int mid = c.expectedFrames / 2;
            EXPECT_NEAR (processor.referencePlayback.getSample (0, mid), 0.25f, 1e-4f);
            EXPECT_NEAR (processor.referencePlayback.getSample (1, mid), c.channels == 1 ? 0.25f : -0.25f, 1e-4f);
        }
    }
}

TEST (ReferencePlaybackCopy, KeepsEveryEventAtItsTime)
{
    // A click half a second in stays half a second in, whatever the two rates.
    for (const auto& [fileRate, deviceRate] : { std::pair { 44100.0, 48000.0 }, std::pair { 48000.0, 44100.0 },
                                                std::pair { 96000.0, 48000.0 }, std::pair { 44100.0, 44100.0 } })
    {
        SCOPED_TRACE (juce::String (fileRate) + " Hz on " + juce::String (deviceRate) + " Hz");
        XeloMasterProcessor processor;
        processor.prepareToPlay (deviceRate, 512);
        const int click = (int) (fileRate / 2);
        setReferenceAudio (processor, 2, (int) fileRate, fileRate, [&] (int, int i) { return i == click ? 1.0f : 0.0f; });

        const auto& copy = processor.referencePlayback;
        int loudest = 0;
        for (int i = 0; i < copy.getNumSamples(); ++i)
            if (std::abs (copy.getSample (0, i)) > std::abs (copy.getSample (0, loudest)))
                loudest = i;
        EXPECT_NEAR (loudest, deviceRate / 2, 1.0);
    }
}

TEST (ReferencePlaybackCopy, AFileAboveTheDeviceRateFoldsNothingDown)
{
    // 96 kHz on a 48 kHz device: a 30 kHz tone would fold down to 18 kHz.
    const double fileRate = 96000.0, deviceRate = 48000.0;
    XeloMasterProcessor processor;
    processor.prepareToPlay (deviceRate, 512);
    const double pi = juce::MathConstants<double>::pi;
    setReferenceAudio (processor, 2, 2 * (int) fileRate, fileRate, [&] (int, int i) {
        return (float) (0.5 * std::sin (2.0 * pi * 1000.0 * i / fileRate) + 0.5 * std::sin (2.0 * pi * 30000.0 * i / fileRate));
    });

    const auto& copy = processor.referencePlayback;
    ASSERT_EQ (copy.getNumSamples(), 2 * (int) deviceRate);
    const int start = 24000, count = 48000;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (toneAmplitude (copy.getReadPointer (ch), start, count, 1000.0, deviceRate), 0.5, 0.001);
        EXPECT_LT (juce::Decibels::gainToDecibels (toneAmplitude (copy.getReadPointer (ch), start, count, 18000.0, deviceRate)),
                   -90.0);
    }
}

TEST (ReferencePlaybackCopy, ANewDeviceRateRebuildsIt)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    setReferenceAudio (processor, 2, 48000, 48000.0, [] (int, int) { return 0.25f; });
    EXPECT_EQ (processor.referencePlayback.getNumSamples(), 44100);

    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.referencePlayback.getNumSamples(), 96000);
}

TEST (ReferenceRemoval, DropsTheAudioAndStopsItsMonitoring)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    setReferenceAudio (processor, 2, 4410, 44100.0, [] (int, int) { return 0.25f; });
    processor.referenceLoaded.store (true);
    processor.referenceLoudness.store (-12.0f);
    ASSERT_EQ (processor.referencePlayback.getNumSamples(), 4410);

    for (const auto& [source, after] : { std::pair { 2, 0 }, std::pair { 1, 1 } })
    {
        processor.monitorSource.store (source);
        processor.removeReference();
        EXPECT_EQ (processor.monitorSource.load(), after);
    }
    EXPECT_EQ (processor.referencePlayback.getNumSamples(), 0);
    EXPECT_EQ (processor.referenceAudio.getNumSamples(), 0);
    EXPECT_FALSE (processor.referenceLoaded.load());
    EXPECT_FLOAT_EQ (processor.referenceLoudness.load(), -100.0f);
}
