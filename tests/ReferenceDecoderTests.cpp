#include "assistant/FFmpegAudioFormat.h"

#include "ReferenceTestSupport.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace xelo::test;

namespace
{
std::unique_ptr<juce::AudioFormatReader> openWithFFmpeg (const juce::MemoryBlock& bytes)
{
    // From the pointer: the framework copies an empty block with a memcpy from null.
    xelo::FFmpegAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (bytes.getData(), bytes.getSize(), true), true));
}

std::unique_ptr<juce::AudioFormatReader> openWithFFmpeg (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return openWithFFmpeg (bytes);
}

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
    return buffer;
}

juce::MemoryBlock firstBytes (const juce::File& file, size_t count)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    bytes.setSize (juce::jmin (count, bytes.getSize()));
    return bytes;
}

juce::MemoryBlock wavBytes()
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> tone (2, 44100);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, fixtureSample (ch, i));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    return bytes;
}
} // namespace

TEST (FFmpegAudioFormat, DecodesM4aAndMp3WithTheirLengthChannelsAndLevels)
{
    // The M4A's container gives the exact length; an MP3 may end on a few frames of the
    // encoder's padding, which read as silence. The Apple Lossless file is a quarter of a
    // second of the same signal in 16-bit samples.
    const struct
    {
        const char* file;
        int frames, longestTail;
    } cases[] = { { "reference.m4a", fixtureFrames, 0 }, { "reference.mp3", fixtureFrames, 1152 },
                  { "reference-alac.m4a", fixtureFrames / 8, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto reader = openWithFFmpeg (fixture (c.file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, fixtureRate);
        ASSERT_EQ (reader->numChannels, 2u);
        EXPECT_GE (reader->lengthInSamples, c.frames);
        EXPECT_LE (reader->lengthInSamples, c.frames + c.longestTail);

        const auto audio = readAll (*reader);
        // The middle half (the encoders keep their level within a few per cent).
        const int start = c.frames / 4, count = c.frames / 2;
        EXPECT_NEAR (toneAmplitude (audio.getReadPointer (0), start, count, 440.0, fixtureRate), 0.5, 0.03);
        EXPECT_LT (toneAmplitude (audio.getReadPointer (0), start, count, 1000.0, fixtureRate), 0.005);
        EXPECT_NEAR (toneAmplitude (audio.getReadPointer (1), start, count, 1000.0, fixtureRate), 0.5, 0.03);
        EXPECT_LT (toneAmplitude (audio.getReadPointer (1), start, count, 440.0, fixtureRate), 0.005);

        // The priming is gone: the tones are in phase with the signal they were made from.
        for (int ch = 0; ch < 2; ++ch)
        {
            double error = 0.0;
            for (int i = start; i < start + count; ++i)
                error += std::abs (audio.getSample (ch, i) - fixtureSample (ch, i));
            EXPECT_LT (error / count, 0.03) << ch;
        }
    }
}

TEST (FFmpegAudioFormat, ReadsAnyStretchAsTheWholeReadGivesIt)
{
    for (const char* file : { "reference.m4a", "reference.mp3", "reference-alac.m4a" })
    {
        SCOPED_TRACE (file);
        const auto reader = openWithFFmpeg (fixture (file));
        ASSERT_NE (reader, nullptr);
        const auto whole = readAll (*reader);

        // Forward past decoded frames, then back to an earlier point.
        for (const int from : { 5000, 1000, 1001 })
        {
            juce::AudioBuffer<float> part (2, 3000);
            ASSERT_TRUE (reader->read (&part, 0, part.getNumSamples(), from, true, true));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < part.getNumSamples(); ++i)
                    ASSERT_EQ (part.getSample (ch, i), whole.getSample (ch, from + i)) << from << " " << ch << " " << i;
        }
    }
}

TEST (FFmpegAudioFormat, AReaderWhoseReopenFailedRefusesEveryLaterRead)
{
    // A backward read decodes again from the start; when the stream cannot go back, the reader
    // is left without a decoder and must say so rather than decode with it.
    struct OneWayStream : juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        bool setPosition (juce::int64 pos) override { return ! stuck && juce::MemoryInputStream::setPosition (pos); }
        bool stuck = false;
    };

    juce::MemoryBlock bytes;
    fixture ("reference.m4a").loadFileAsData (bytes);
    auto* stream = new OneWayStream (bytes.getData(), bytes.getSize(), false);
    xelo::FFmpegAudioFormat format;
    const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> part (2, 1000);
    ASSERT_TRUE (reader->read (&part, 0, part.getNumSamples(), 5000, true, true));
    stream->stuck = true;
    EXPECT_FALSE (reader->read (&part, 0, part.getNumSamples(), 1000, true, true));
    EXPECT_FALSE (reader->read (&part, 0, part.getNumSamples(), 0, true, true));
    EXPECT_FALSE (reader->read (&part, 0, part.getNumSamples(), 2000, true, true));
}

namespace
{
// What FFmpeg's decoders of anything but sound say while a file is opened and read.
std::vector<std::string> nonAudioDecoderMessages;

void recordDecoderMessage (void* context, int, const char* format, va_list)
{
    if (context == nullptr || std::strcmp ((*static_cast<const AVClass**> (context))->class_name, "AVCodecContext") != 0)
        return;
    if (static_cast<const AVCodecContext*> (context)->codec_type != AVMEDIA_TYPE_AUDIO)
        nonAudioDecoderMessages.push_back (format);
}
} // namespace

TEST (FFmpegAudioFormat, AVideoTrackBesideTheSoundIsNeverDecoded)
{
    // An M4A with a small video track: probing the streams must not put a video decoder to
    // work on data from outside; the one thing such a decoder may say is that it is refused.
    nonAudioDecoderMessages.clear();
    av_log_set_callback (recordDecoderMessage);
    const auto reader = openWithFFmpeg (fixture ("reference-video.m4a"));
    const auto audio = reader != nullptr ? readAll (*reader) : juce::AudioBuffer<float>();
    av_log_set_callback (av_log_default_callback);

    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_NEAR (toneAmplitude (audio.getReadPointer (0), 4410, 11025, 440.0, fixtureRate), 0.5, 0.03);
    for (const auto& message : nonAudioDecoderMessages)
        EXPECT_NE (message.find ("whitelist"), std::string::npos) << message;
}

TEST (FFmpegAudioFormat, RefusesWhatIsNotAnM4aOrAnMp3)
{
    auto textBytes = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    // A playlist must not make the demuxer open the file it names, which decodes fine on its own.
    const auto playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + fixture ("reference.mp3").getFullPathName()
                        + "\n#EXT-X-ENDLIST\n";

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "empty", {} },
        { "text", textBytes ("<?xml version=\"1.0\"?><not-audio/>") },
        { "a playlist", textBytes (playlist) },
        { "a WAV file", wavBytes() },                                     // other containers are not opened
        { "an M4A cut before its index", firstBytes (fixture ("reference.m4a"), 12000) },
        { "the first bytes of an MP3", firstBytes (fixture ("reference.mp3"), 40) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (openWithFFmpeg (c.bytes), nullptr) << c.name;
}

TEST (FFmpegAudioFormat, AnMp3CutShortReadsItsAudioThenSilence)
{
    // Its header still claims the whole two seconds.
    const auto reader = openWithFFmpeg (firstBytes (fixture ("reference.mp3"), 12000)); // about one second
    ASSERT_NE (reader, nullptr);
    EXPECT_GE (reader->lengthInSamples, fixtureFrames);

    const auto audio = readAll (*reader);
    EXPECT_NEAR (toneAmplitude (audio.getReadPointer (0), 4410, 22050, 440.0, fixtureRate), 0.5, 0.03);
    const int tail = 22050;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (audio.getMagnitude (ch, audio.getNumSamples() - tail, tail), 0.0f) << ch;

    // Having read past the end of its data, the reader says where that was.
    EXPECT_NEAR ((double) reader->lengthInSamples, fixtureFrames / 2.0, fixtureFrames / 8.0);
    EXPECT_GT (audio.getMagnitude (0, (int) reader->lengthInSamples - 1152, 1152), 0.0f);
}
