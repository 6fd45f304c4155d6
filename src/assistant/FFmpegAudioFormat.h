#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace xelo
{
// Reads M4A (AAC or Apple Lossless) and MP3 through FFmpeg's libraries, for the files the
// framework's own formats cannot read. Only those containers and codecs are accepted, the
// demuxer never opens anything but the stream it is given, and nothing is run.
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
