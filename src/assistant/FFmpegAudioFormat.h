#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace xelo
{
// Reads M4A (AAC or Apple Lossless), MP3, FLAC and Ogg Vorbis through FFmpeg's libraries.
// Only those containers and codecs are accepted, the demuxer never opens anything but the
// stream it is given, and nothing is run. The length a container claims is where reading
// starts from: when the data ends before it, lengthInSamples becomes where it ended.
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat();
    ~FFmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    // Decoding only.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};
}
