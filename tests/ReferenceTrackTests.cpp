/*
 * Tests how the processor takes in a reference track and plays it. A file goes through
 * loadReferenceFile, which fills the audio, its loudness, an overview and the match curve, or
 * returns a message and leaves the previous reference; what plays is a copy at the device's rate.
 * The tests go from that copy alone, through loading with its limits and failures, to restoring a
 * saved state and monitoring at matched loudness. Helpers write WAV files, ordinary ones or with a
 * header at odds with its data, and libebur128 gives the loudness to compare with.
 */
#include "ProcessorTestSupport.h"
#include "ReferenceTestSupport.h"

#include <ebur128.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

using namespace xelo;
using namespace xelo::test;

namespace
{
// Writes the same 1 kHz sine to each channel and hands the file back, so that a call can stand
// inside a table of cases. At 24 bits an amplitude as small as 0.0005 still spans thousands of
// steps.
juce::File writeWav (const juce::File& file, double rate, int frames, float amplitude = 0.5f, int channels = 2)
{
    juce::WavAudioFormat wav;
    return writeAudio (file, wav, rate, channels, frames, 24, [&] (int, int i) {
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
    });
}

// A 16-bit stereo WAV whose header says what a test needs, whatever the data after it holds;
// with `sparse`, the file is then made as long as its header says, without taking the room.
juce::File writeCraftedWav (const juce::File& file, bool rf64, std::uint32_t rate, juce::int64 claimedFrames, int actualFrames,
                            bool sparse = false)
{
    juce::FileOutputStream out (file);
    out.truncate();
    // Two channels of 16 bits make 4 bytes a frame. A negative claim carries through: -88200
    // frames give -352800 bytes.
    const juce::int64 claimedBytes = claimedFrames * 4;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, plus the audio. In an RF64 file -1, all bits set, says that the
    // real size is in the ds64 chunk.
    out.writeInt (rf64 ? -1 : (int) (36 + claimedBytes));
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (std::numeric_limits<juce::int64>::max() / 2); // the RIFF size
        out.writeInt64 (claimedBytes);
        out.writeInt64 (claimedFrames);
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * 4));
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    // The largest claim in these tests, 600 * 768000 frames, is 1843200000 bytes and still fits a
    // signed 32-bit int.
    out.writeInt (rf64 ? -1 : (int) claimedBytes);
    // The tone is reckoned at 44.1 kHz whatever the header says, so in a file marked 768 kHz it
    // lies at about 17.4 kHz, still far from silence.
    for (int i = 0; i < actualFrames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out.writeShort ((short) (16000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0)));
    // The file is lengthened through its path, not through the stream, so the stream's buffered
    // bytes have to be in the file first.
    out.flush();
    if (sparse)
    {
        // The position is the header plus the frames written; the rest is a hole. For 460800000
        // claimed frames with 1000 written: 44 + 4000 + 460799000 * 4 = 1843200044 bytes.
        EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) (out.getPosition() + (claimedFrames - actualFrames) * 4)), 0);
    }
    return file;
}

// Gated integrated loudness of a stereo buffer by libebur128.
double independentLoudness (const juce::AudioBuffer<float>& audio, double rate)
{
    auto* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) audio.getNumSamples());
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

int loudestBand (const float (&levels)[30], int except = -1)
{
    // The start must not be the band left out, or it could win without being compared: with
    // `except` 0 the search begins at 1. Equal levels give the lower index.
    int loudest = except == 0 ? 1 : 0;
    for (int i = 0; i < 30; ++i)
        if (i != except && levels[i] > levels[loudest])
            loudest = i;
    return loudest;
}

// Puts audio made by `sample` (channel, frame) straight into the processor as a loaded file's.
template <typename Sample>
void setReferenceAudio (XeloMasterProcessor& processor, int channels, int frames, double fileRate, Sample&& sample)
{
    // Skips the loader and its limits, so that a copy can be made from a rate of 0 or from a
    // single frame. The audio and its rate go in before the rebuild that needs both, and the
    // processor must already be prepared, to have a device rate. `referenceLoaded` is not set
    // here.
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
    // Frames scale by deviceRate / fileRate and round down: one frame at 96 kHz is half a frame at
    // 48 kHz, so 0. At 0.001 Hz, 1000 frames would become 48000000000, past what an int counts.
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
        // Opposite signs tell the channels apart, so that a swap or a doubled left channel shows.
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
        // At 44.1 kHz the click is frame 22050, which has to come out at 24000 on a 48 kHz device.
        const int click = (int) (fileRate / 2);
        setReferenceAudio (processor, 2, (int) fileRate, fileRate, [&] (int, int i) { return i == click ? 1.0f : 0.0f; });

        const auto& copy = processor.referencePlayback;
        int loudest = 0;
        // Resampling spreads a click over neighbouring frames, some of them negative, so the
        // largest magnitude marks its place; one frame either way is allowed.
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
        // The 30 kHz tone went in at 0.5, about -6 dB, so it must be held down by some 84 dB or
        // more.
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

    // The test does not call the rebuild here: prepareToPlay has to make the copy again by itself,
    // from the file's one second of audio.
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

    // Source 2 is the reference, so removing it falls back to 0, while 1 is left alone. The second
    // round removes a reference that is already gone, which must leave the same empty state.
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

TEST (ReferenceLoading, EveryFormatLoadsMeasuresAndPlaysAtTheDeviceRate)
{
    Folder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const struct
    {
        juce::File file;
        bool lossless;
    } files[] = {
        { writeAudio (folder / "reference.wav", wav, fixtureRate, 2, fixtureFrames, 24, fixtureSample), true },
        { writeAudio (folder / "reference.aiff", aiff, fixtureRate, 2, fixtureFrames, 24, fixtureSample), true },
        { writeAudio (folder / "reference.flac", flac, fixtureRate, 2, fixtureFrames, 24, fixtureSample), true },
        { writeAudio (folder / "reference.ogg", ogg, fixtureRate, 2, fixtureFrames, 16, fixtureSample), false },
        { fixture ("reference.mp3"), false },
        { fixture ("reference.m4a"), false },
    };

    for (const double deviceRate : { 44100.0, 48000.0 })
        for (const auto& f : files)
        {
            SCOPED_TRACE (f.file.getFileName() + " on " + juce::String (deviceRate) + " Hz");
            XeloMasterProcessor processor;
            processor.prepareToPlay (deviceRate, 512);
            ASSERT_EQ (processor.loadReferenceFile (f.file), "");

            EXPECT_TRUE (processor.referenceLoaded.load());
            EXPECT_EQ (processor.referenceName, "reference");
            EXPECT_EQ (processor.referencePath, f.file.getFullPathName());
            EXPECT_EQ (processor.referenceFileRate, fixtureRate);
            const int frames = processor.referenceAudio.getNumSamples();
            if (f.lossless)
                EXPECT_EQ (frames, fixtureFrames);
            else // an encoder's priming and padding
                EXPECT_NEAR (frames, fixtureFrames, 2 * 1152);

            const float loudness = processor.referenceLoudness.load();
            EXPECT_NEAR (loudness, independentLoudness (processor.referenceAudio, fixtureRate), 0.1);
            // Worked out in 64 bits, as 88200 * 48000 is 4233600000 and overflows an int; divided
            // by 44100 that gives 96000 frames.
            EXPECT_EQ (processor.referencePlayback.getNumSamples(), (int) ((juce::int64) frames * (juce::int64) deviceRate / 44100));

            // Each entry stands for some 220 frames, over two cycles of the lower tone, so its
            // peak comes near the full 0.5.
            ASSERT_EQ (processor.referenceOverview.size(), 400u);
            EXPECT_NEAR (processor.referenceOverview[200], 0.5f, 0.05f);

            // The analysis: the two tones' bands stand out, and the loudness is the target's.
            EXPECT_TRUE (processor.hasReferenceCurve);
            EXPECT_TRUE (processor.hasMatchReference);
            // Both tones have the same amplitude, so either band may come out on top; the second
            // search leaves the first band out and must find the other.
            const int first = loudestBand (processor.matchReference);
            EXPECT_TRUE (first == 12 || first == 16) << first; // 440 Hz and 1 kHz
            EXPECT_EQ (loudestBand (processor.matchReference, first), first == 12 ? 16 : 12);
            // Two such tones together come to about -6 LUFS, inside the limits, so here the target
            // is the loudness itself.
            EXPECT_FLOAT_EQ (processor.referenceLufs, juce::jlimit (-20.0f, -4.0f, loudness));
        }
}

TEST (ReferenceLoading, EveryPcmLayoutReadsAsTheFrameworksOwnReaderReadsIt)
{
    // WAV and AIFF reach the framework's readers behind a header of the loader's own: the audio
    // must come out sample for sample as the framework reads the file as written.
    Folder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat* formats[] = { &wav, &aiff };
    for (auto* format : formats)
        for (const int bits : format->getPossibleBitDepths())
            for (const int channels : { 1, 2, 6 })
            {
                const auto name = format->getFormatName() + " " + juce::String (bits) + " bit, " + juce::String (channels) + " channels";
                SCOPED_TRACE (name);
                // 52000 frames clear the limit of a second. Channels past the second are quieter
                // copies, at 0.3, so that a six-channel file read from the wrong pair or mixed
                // down would not match.
                const auto file = writeAudio (folder / (juce::String (bits) + "-" + juce::String (channels) + format->getFileExtensions()[0]).toRawUTF8(),
                                              *format, 44100.0, channels, 52000, bits,
                                              [] (int ch, int i) { return fixtureSample (ch % 2, i) * (ch < 2 ? 1.0f : 0.3f); });

                XeloMasterProcessor processor;
                processor.prepareToPlay (44100.0, 512);
                ASSERT_EQ (processor.loadReferenceFile (file), "");

                std::unique_ptr<juce::AudioFormatReader> direct (format->createReaderFor (file.createInputStream().release(), true));
                ASSERT_NE (direct, nullptr);
                // Two channels whatever the file has: the framework's read repeats a mono file's
                // one channel in the second and leaves out the channels past the pair.
                juce::AudioBuffer<float> expected (2, (int) direct->lengthInSamples);
                ASSERT_TRUE (direct->read (&expected, 0, expected.getNumSamples(), 0, true, true));
                const auto& got = processor.referenceAudio;
                ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < got.getNumSamples(); ++i)
                        ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
            }
}

TEST (ReferenceLoading, AFailureNamesItsCauseAndLeavesThePreviousReference)
{
    Folder folder;
    const auto text = folder / "notes.txt";
    text.replaceWithText ("<?xml version=\"1.0\"?><not-audio/>");
    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    (folder / "folder.wav").createDirectory();
    juce::MemoryBlock mp3;
    fixture ("reference.mp3").loadFileAsData (mp3);

    // Each row aims at one cause. The 1 MHz file lasts two seconds, so length is not what refuses
    // it; the 7999 Hz file lasts two as well, and yet a rate that low is reported as too short. At
    // amplitude 0.0005 a sine in both channels measures about -66 LUFS, under the limit of -60,
    // though it is not digital silence.
    const struct
    {
        const char* name;
        juce::File file;
        juce::String message;
    } cases[] = {
        { "text named .wav", text.copyFileTo (folder / "text.wav") ? folder / "text.wav" : juce::File(), unreadable },
        { "text named .mp3", text.copyFileTo (folder / "text.mp3") ? folder / "text.mp3" : juce::File(), unreadable },
        { "text named .m4a", text.copyFileTo (folder / "text.m4a") ? folder / "text.m4a" : juce::File(), unreadable },
        { "a FIFO named .wav", fifo, unreadable }, // opening it would wait for a writer
        { "a folder named .wav", folder / "folder.wav", unreadable },
        { "a file that is not there", folder / "missing.wav", unreadable },
        { "a WAV named .txt", writeWav (folder / "tone.txt", 44100.0, 88200), unreadable },
        { "the first bytes of an MP3",
          (folder / "cut.mp3").replaceWithData (mp3.getData(), 40) ? folder / "cut.mp3" : juce::File(), unreadable },
        { "the first quarter of an MP3", // its header still claims the whole two seconds
          (folder / "quarter.mp3").replaceWithData (mp3.getData(), mp3.getSize() / 4) ? folder / "quarter.mp3" : juce::File(),
          tooShort },
        { "a rate over 768 kHz", writeCraftedWav (folder / "fast.wav", false, 1000000, 2000000, 2000000), unreadable },
        { "one frame short of a second", writeWav (folder / "short.wav", 44100.0, 44099), tooShort },
        { "a rate below 8 kHz", writeWav (folder / "slow.wav", 7999.0, 2 * 7999), tooShort },
        { "a second at 8 kHz", writeWav (folder / "8k.wav", 8000.0, 8000), silent }, // fewer than 8192 frames
        { "digital silence", writeWav (folder / "zero.wav", 44100.0, 88200, 0.0f), silent },
        { "quieter than -60 LUFS", writeWav (folder / "quiet.wav", 44100.0, 88200, 0.0005f), silent },
    };

    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto previous = fixture ("reference.m4a");
    ASSERT_EQ (processor.loadReferenceFile (previous), "");
    const float loudness = processor.referenceLoudness.load();
    const int playbackFrames = processor.referencePlayback.getNumSamples();
    const auto overview = processor.referenceOverview;
    const float band = processor.matchReference[16];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.loadReferenceFile (c.file), c.message);
        EXPECT_TRUE (processor.referenceLoaded.load());
        EXPECT_EQ (processor.referencePath, previous.getFullPathName());
        EXPECT_EQ (processor.referenceName, "reference");
        EXPECT_EQ (processor.referenceLoudness.load(), loudness);
        EXPECT_EQ (processor.referencePlayback.getNumSamples(), playbackFrames);
        EXPECT_EQ (processor.referenceOverview, overview);
        EXPECT_EQ (processor.matchReference[16], band);
    }
}

TEST (ReferenceLoading, TheEdgesOfTheLimitsLoad)
{
    Folder folder;
    // The counterparts of the refusals above: 44100 frames pass where 44099 did not, and 768 kHz
    // where 1 MHz did not. In the last two rows the header is wrong, claiming ten seconds or less
    // than none, and the 88200 frames that are there are what counts.
    const struct
    {
        const char* name;
        juce::File file;
        int frames;
    } cases[] = {
        { "exactly a second", writeWav (folder / "second.wav", 44100.0, 44100), 44100 },
        { "768 kHz", writeCraftedWav (folder / "768k.wav", false, 768000, 768000, 768000), 768000 },
        { "a header claiming more than the data", writeCraftedWav (folder / "long.wav", false, 44100, 441000, 88200), 88200 },
        { "a negative length: the data runs to the end", writeCraftedWav (folder / "negative.wav", true, 44100, -88200, 88200), 88200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        XeloMasterProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.loadReferenceFile (c.file), "");
        EXPECT_EQ (processor.referenceAudio.getNumSamples(), c.frames);
    }
}

TEST (ReferenceLoading, ALongFileKeepsItsFirstTenMinutes)
{
    // Eleven minutes at 16 kHz: 399 four-hundredths of the first ten overflow an int.
    Folder folder;
    const double rate = 16000.0;
    const int used = 600 * 16000, total = 660 * 16000;
    // 399 * 9600000 is 3830400000, over the int limit of 2147483647, hence the 64 bits. Divided by
    // 400 it is 9576000, where the last entry begins, and 5 more put the marker just inside it.
    const int marker = (int) ((juce::int64) 399 * used / 400) + 5;
    juce::WavAudioFormat wav;
    const auto file = writeAudio (folder / "long.wav", wav, rate, 1, total, 16, [&] (int, int i) {
        if (i == marker)
            return 0.8f;
        // The eleventh minute is nine times as loud as the first ten, so that taking it in would
        // show in the overview and the loudness.
        const float amplitude = i < used ? 0.1f : 0.9f;
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
    });

    XeloMasterProcessor processor;
    processor.prepareToPlay (rate, 512);
    ASSERT_EQ (processor.loadReferenceFile (file), "");
    EXPECT_EQ (processor.referenceAudio.getNumSamples(), used);

    const auto& overview = processor.referenceOverview;
    ASSERT_EQ (overview.size(), 400u);
    for (size_t i = 0; i < 399; ++i)
        ASSERT_NEAR (overview[i], 0.1f, 0.002f) << i;
    EXPECT_NEAR (overview[399], 0.8f, 0.001f);
    EXPECT_NEAR (processor.referenceLoudness.load(), independentLoudness (processor.referenceAudio, rate), 0.1);
}

TEST (ReferenceLoading, AMonoFilePlaysOnBothChannelsAndMeasuresAsStereo)
{
    Folder folder;
    XeloMasterProcessor mono, stereo;
    for (auto* p : { &mono, &stereo })
        p->prepareToPlay (48000.0, 512);
    ASSERT_EQ (mono.loadReferenceFile (writeWav (folder / "mono.wav", 44100.0, 88200, 0.5f, 1)), "");
    ASSERT_EQ (stereo.loadReferenceFile (writeWav (folder / "stereo.wav", 44100.0, 88200, 0.5f, 2)), "");

    // A mono file measured as a single channel would come out 3 dB lower than the stereo one.
    EXPECT_FLOAT_EQ (mono.referenceLoudness.load(), stereo.referenceLoudness.load());
    const auto& copy = mono.referencePlayback;
    ASSERT_EQ (copy.getNumChannels(), 2);
    for (int i = 0; i < copy.getNumSamples(); ++i)
        ASSERT_EQ (copy.getSample (0, i), copy.getSample (1, i)) << i;
}

TEST (ReferenceLoading, SamplesThatAreNotNumbersReadAsSilence)
{
    Folder folder;
    juce::WavAudioFormat wav;
    // With 32 bits the WAV writer stores floats, which can hold values that are no numbers; an
    // integer format could not. 89 frames are hit, the left channel with NaN and the right with
    // infinity.
    const auto file = writeAudio (folder / "float.wav", wav, 44100.0, 2, 88200, 32, [] (int ch, int i) {
        if (i % 1000 == 7)
            return ch == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        return fixtureSample (ch, i);
    });

    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor.loadReferenceFile (file), "");
    EXPECT_TRUE (std::isfinite (processor.referenceLoudness.load()));
    for (const float level : processor.matchReference)
        EXPECT_TRUE (std::isfinite (level));
    // The signal peaks at 0.5. Infinity is above that, and a NaN fails too, since a comparison
    // with one is false.
    for (const float peak : processor.referenceOverview)
        EXPECT_LE (peak, 0.5f);
    const auto& copy = processor.referencePlayback;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (std::isfinite (copy.getMagnitude (ch, 0, copy.getNumSamples())));
}

namespace
{
// Loads the file in a process allowed 1 GB more address space than it holds.
bool refusedWithLittleMemory (const juce::File& file)
{
    // Built before the limit is set, so that its own memory is counted in `pages` and the 1 GB is
    // left for the load.
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    long pages = 0;
    if (std::FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        // The first field of statm is the size of the process's whole address space in pages. If
        // it cannot be read, `pages` stays 0 and the limit is 1 GB in all.
        if (std::fscanf (statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    const auto limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
    const rlimit cap { limit, limit };
    // This lowers the hard limit too, which an ordinary process cannot raise again, so the
    // function belongs in a child process that ends afterwards.
    setrlimit (RLIMIT_AS, &cap);
    return processor.loadReferenceFile (file) == unreadable && ! processor.referenceLoaded.load();
}
} // namespace

TEST (ReferenceLoading, MemoryThatIsNotThereIsAFileThatCannotBeRead)
{
    // Ten minutes at 768 kHz, 3.7 GB of audio, in a sparse file that takes no room.
    Folder folder;
    const auto file = writeCraftedWav (folder / "huge.wav", false, 768000, 600 * 768000, 1000, true);
    // EXPECT_EXIT runs the statement in a child process, so the limit ends with it. _Exit turns
    // the answer into the exit status, 0 for a refusal, and stops the child at once, so that
    // `folder` is deleted by the parent alone. A crash or an uncaught std::bad_alloc would not
    // give status 0 and would fail the test.
    EXPECT_EXIT (std::_Exit (refusedWithLittleMemory (file) ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

namespace
{
// A state block that holds an analysis of its own and names a reference file.
juce::MemoryBlock stateNaming (const juce::String& path)
{
    // The fields are set by hand, with no file loaded, to flat values that an analysis of the
    // fixture would not give: its loudness is near -6 LUFS, not -11. That is how the tests tell a
    // kept analysis from one made anew.
    XeloMasterProcessor source;
    source.hasReferenceCurve = true;
    std::fill (std::begin (source.referenceCurve), std::end (source.referenceCurve), 1.5f);
    source.referenceLufs = -11.0f;
    source.hasMatchReference = true;
    std::fill (std::begin (source.matchReference), std::end (source.matchReference), -30.0f);
    source.referencePath = path;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// An asynchronous update normally arrives by the message loop. Nothing here runs that loop, so an
// update that the state has asked for is carried out on the spot, and the checks can follow
// straight away.
void restore (XeloMasterProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
    processor.handleUpdateNowIfNeeded();
}

void expectStoredAnalysis (const XeloMasterProcessor& processor)
{
    EXPECT_TRUE (processor.hasReferenceCurve);
    for (const float level : processor.referenceCurve)
        EXPECT_FLOAT_EQ (level, 1.5f);
    EXPECT_FLOAT_EQ (processor.referenceLufs, -11.0f);
    EXPECT_TRUE (processor.hasMatchReference);
    for (const float level : processor.matchReference)
        EXPECT_FLOAT_EQ (level, -30.0f);
}
} // namespace

TEST (ReferenceRestore, AnExistingFileBringsItsAudioAndTheStateKeepsItsAnalysis)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto file = fixture ("reference.m4a");
    restore (processor, stateNaming (file.getFullPathName()));

    EXPECT_TRUE (processor.referenceLoaded.load());
    EXPECT_EQ (processor.referencePath, file.getFullPathName());
    EXPECT_TRUE (processor.pendingReferencePath.isEmpty());
    EXPECT_GT (processor.referencePlayback.getNumSamples(), 0);
    EXPECT_NEAR (processor.referenceLoudness.load(), independentLoudness (processor.referenceAudio, fixtureRate), 0.1);
    expectStoredAnalysis (processor);
}

TEST (ReferenceRestore, APathThatIsNotAPlainFileAtAFullPathIsDroppedAtOnce)
{
    Folder folder;
    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    (folder / "folder.wav").createDirectory();
    // Larger than any finished track, and sparse, so that it takes no room.
    const auto huge = folder / "huge.wav";
    ASSERT_TRUE (huge.create());
    // The size is 17 GiB. The cast comes before the shift, as 17 << 30 does not fit an int.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), (off_t) 17 << 30), 0);

    // A relative path and one that begins with ~ are turned down as paths; the others are full
    // paths with no plain file of an acceptable size behind them.
    for (const juce::String& path : { (folder / "missing.wav").getFullPathName(), juce::String ("reference.m4a"),
                                     juce::String ("~/reference.m4a"), fifo.getFullPathName(),
                                     (folder / "folder.wav").getFullPathName(), huge.getFullPathName() })
    {
        SCOPED_TRACE (path);
        XeloMasterProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        restore (processor, stateNaming (path));
        EXPECT_FALSE (processor.referenceLoaded.load());
        EXPECT_TRUE (processor.referencePath.isEmpty());
        EXPECT_TRUE (processor.pendingReferencePath.isEmpty());
        expectStoredAnalysis (processor);
    }
}

TEST (ReferenceRestore, ThePathOfTheLoadedFileLoadsNothing)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto file = fixture ("reference.m4a");
    ASSERT_EQ (processor.loadReferenceFile (file), "");
    processor.referenceLoudness.store (-33.0f); // a reload would measure it again

    restore (processor, stateNaming (file.getFullPathName()));
    EXPECT_FLOAT_EQ (processor.referenceLoudness.load(), -33.0f);
    expectStoredAnalysis (processor);

    // Nothing is left waiting: a reference removed afterwards stays removed through later updates.
    EXPECT_TRUE (processor.pendingReferencePath.isEmpty());
    processor.removeReference();
    // Changing a parameter gives the next update work to do; were the path still pending, that
    // update could load the file again.
    test::setParameter (processor, "match_smooth", 20.0f);
    processor.handleUpdateNowIfNeeded();
    EXPECT_FALSE (processor.referenceLoaded.load());
    EXPECT_TRUE (processor.referencePath.isEmpty());
}

TEST (ReferenceMonitoring, ALoadedFilePlaysAtTheOriginalsLoudness)
{
    XeloMasterProcessor processor;
    // With the modules off the processing should not change the original's loudness, which is what
    // the reference is matched to.
    switchAllModulesOff (processor);
    processor.prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor.loadReferenceFile (fixture ("reference.m4a")), "");
    processor.monitorSource.store (2);
    processor.levelMatch.store (true);

    // The original: a 1 kHz sine far quieter than the reference.
    const int settle = 4 * 48000, measured = 4 * 48000;
    juce::AudioBuffer<float> original (2, measured), heard (2, measured);
    // The first function makes the input, the second receives the output. The fixture lasts two
    // seconds and the measuring starts at four, so it has to play round again to be heard there at
    // all.
    run (processor, settle + measured, 512,
         [] (int i, int) { return 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0); },
         [&] (int i, float l, float r) {
             if (i < settle)
                 return;
             heard.setSample (0, i - settle, l);
             heard.setSample (1, i - settle, r);
             // The input is worked out again for the same stretch, since the output holds the
             // reference and not the original.
             for (int ch = 0; ch < 2; ++ch)
                 original.setSample (ch, i - settle, 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
         });

    // The reference is near -6 LUFS and the original, at amplitude 0.05, near -26, so the gain
    // should be around -20 dB.
    EXPECT_LT (processor.levelMatchGainDb.load(), -15.0f);
    EXPECT_NEAR (independentLoudness (heard, 48000.0), independentLoudness (original, 48000.0), 0.3);
}
