/*
 * Decodes compressed audio through FFmpeg and presents it as a JUCE reader of float samples.
 * createReaderFor wraps the input stream in a reader whose open() builds the chain: I/O callbacks
 * over the stream, a demuxer limited by whitelists, then one audio decoder. readSamples hands out
 * samples from the last decoded frame and pulls the next when it is used up. A shared position
 * lets consecutive reads continue without repositioning, while moveTo decodes and drops samples to
 * reach any other place. close() takes the chain down, both at the end and before a reopen.
 */
#include "assistant/FFmpegAudioFormat.h"

// FFmpeg's headers are plain C; without this block the linker would look for C++ mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cstring>

namespace xelo
{
namespace
{
const char* const ffmpegFormatName = "M4A, MP3, FLAC and Ogg Vorbis (FFmpeg)";
constexpr int ioBufferBytes = 64 * 1024;

// The demuxers of the containers this format stands for.
const char* const allowedDemuxers = "mov,mp3,flac,ogg";
// Their audio decoders. Probing the streams opens a decoder for every stream of the file, a
// video or subtitle track included, unless the list stops it.
const char* const allowedDecoders = "aac,aac_fixed,alac,mp3float,mp3,flac,vorbis";

bool isAllowedCodec (AVCodecID id)
{
    return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_ALAC || id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_FLAC
        || id == AV_CODEC_ID_VORBIS;
}

// FFmpeg expects a read callback to signal the end with AVERROR_EOF rather than 0, so both an
// exhausted stream and a failed read are reported that way.
int readFromStream (void* opaque, uint8_t* buffer, int bytes)
{
    const int got = static_cast<juce::InputStream*> (opaque)->read (buffer, bytes);
    return got > 0 ? got : AVERROR_EOF;
}

// Follows fseek's rules, plus AVSEEK_SIZE, which asks for the total length and moves nothing. With
// SEEK_END an offset of -128 in a stream of 1000 bytes lands on 872.
int64_t seekInStream (void* opaque, int64_t offset, int whence)
{
    auto& stream = *static_cast<juce::InputStream*> (opaque);
    const juce::int64 total = stream.getTotalLength();
    // AVSEEK_FORCE may be combined with the other values and would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;

    if (whence == AVSEEK_SIZE)
        return total >= 0 ? total : AVERROR (ENOSYS);

    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += stream.getPosition();
    else if (whence == SEEK_END)
        target += total;
    else if (whence != SEEK_SET)
        return AVERROR (EINVAL);

    // Seeking from the end means nothing when the length is unknown, which a negative total
    // reports.
    if (target < 0 || (whence == SEEK_END && total < 0))
        return AVERROR (EINVAL);
    return stream.setPosition (target) ? target : AVERROR (EIO);
}

// A playlist or a reference inside the file must not make the demuxer open another file or URL.
int refuseToOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}

class FFmpegReader : public juce::AudioFormatReader
{
public:
    explicit FFmpegReader (juce::InputStream* stream) : AudioFormatReader (stream, ffmpegFormatName) {}

    // Runs before the base class deletes the input stream, which the I/O context still points to.
    ~FFmpegReader() override { close(); }

    // False when the stream is not a file of the four kinds that can be decoded.
    bool open()
    {
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        auto* ioBuffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
        // Until an I/O context takes it over, the buffer belongs to this function and is freed by
        // hand. The packet and frame are members, so close() frees them.
        if (packet == nullptr || frame == nullptr || ioBuffer == nullptr)
        {
            av_free (ioBuffer);
            return false;
        }

        io = avio_alloc_context (ioBuffer, ioBufferBytes, 0, input, readFromStream, nullptr, seekInStream);
        if (io == nullptr)
        {
            av_free (ioBuffer);
            return false;
        }

        container = avformat_alloc_context();
        if (container == nullptr)
            return false;
        container->pb = io;
        container->io_open = refuseToOpen;

        AVDictionary* options = nullptr;
        // These limit what the demuxer may choose while probing, before any stream information is
        // known.
        av_dict_set (&options, "format_whitelist", allowedDemuxers, 0);
        av_dict_set (&options, "codec_whitelist", allowedDecoders, 0);
        const int opened = avformat_open_input (&container, nullptr, nullptr, &options);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // whether or not the open succeeded.
        av_dict_free (&options);
        if (opened < 0) // the context is freed already
            return false;

        if (avformat_find_stream_info (container, nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        // The codec whitelist was given to the container, while the decoder below gets a context
        // of its own, so the chosen codec is checked again here.
        if (streamIndex < 0 || codec == nullptr || ! isAllowedCodec (codec->id))
            return false;

        // Packets of the other streams, such as cover art or video, are dropped by the demuxer.
        for (unsigned int i = 0; i < container->nb_streams; ++i)
            if ((int) i != streamIndex)
                container->streams[i]->discard = AVDISCARD_ALL;

        const AVStream& stream = *container->streams[streamIndex];
        decoder = avcodec_alloc_context3 (codec);
        if (decoder == nullptr || avcodec_parameters_to_context (decoder, stream.codecpar) < 0)
            return false;
        decoder->thread_count = 1;
        if (avcodec_open2 (decoder, codec, nullptr) < 0)
            return false;

        const int rate = decoder->sample_rate;
        const int channels = decoder->ch_layout.nb_channels;
        if (rate <= 0 || channels <= 0)
            return false;

        // The decoder drops the encoder's priming, which an MP3 counts in its duration and
        // marks by its start time; the padding at the end may stay as a few silent frames.
        const AVRational perSample { 1, rate };
        juce::int64 length = -1;
        // The stream's own duration comes first, converted from its time base to samples. A
        // duration worth 442368 samples with a start time worth 1105 gives 441263.
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        {
            length = av_rescale_q (stream.duration, stream.time_base, perSample);
            if (stream.start_time != AV_NOPTS_VALUE && stream.start_time > 0)
                length -= av_rescale_q (stream.start_time, stream.time_base, perSample);
        }
        else if (container->duration != AV_NOPTS_VALUE && container->duration > 0)
        {
            // The container's duration is in microseconds: 10000000 at 44100 Hz gives 441000
            // samples.
            length = av_rescale (container->duration, rate, AV_TIME_BASE);
        }
        // A reader has to state its length up front, so a file that gives no usable duration is
        // refused.
        if (length <= 0)
            return false;

        sampleRate = rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        // Tells callers that the int pointers passed to readSamples really receive floats, hence
        // the casts there.
        usesFloatingPointData = true;
        lengthInSamples = length;
        isOpen = true;
        return true;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Silences the part of the request past the end and reduces numSamples to match, so
        // nothing may be left to read.
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        // A reopen for a backward read that failed leaves nothing to decode with.
        if (! isOpen)
            return false;

        // A read that starts where the last one ended skips this and keeps using the current
        // frame.
        if (startSampleInFile != position && ! moveTo (startSampleInFile))
            return false;

        int done = 0;
        while (done < numSamples)
        {
            if (decodedUsed == decodedFrames && ! decodeNextFrame())
                break;

            // A request for 3000 samples over frames of 1024 copies 1024, 1024 and 952, leaving 72
            // for the next read.
            const int n = juce::jmin (numSamples - done, decodedFrames - decodedUsed);
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destSamples[ch] != nullptr)
                    std::memcpy (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer + done,
                                 decoded + (size_t) ch * decodedCapacity + (size_t) decodedUsed, (size_t) n * sizeof (float));
            decodedUsed += n;
            done += n;
        }

        // A stream that ends before the length its container claims reads as silence to the end,
        // and its length becomes where its data ended: a caller reading on learns of it.
        if (done < numSamples)
            lengthInSamples = std::min (lengthInSamples, startSampleInFile + done);
        for (int ch = 0; ch < numDestChannels && done < numSamples; ++ch)
            if (destSamples[ch] != nullptr)
                std::memset (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer + done, 0,
                             (size_t) (numSamples - done) * sizeof (float));

        // Advances by the whole request, silence included, so that a following read still counts
        // as consecutive.
        position = startSampleInFile + numSamples;
        return true;
    }

private:
    // Also used after a partly failed open() and before a reopen: FFmpeg's free functions accept
    // null and reset the pointers. The input stream and the sample buffer are kept for reuse.
    void close()
    {
        isOpen = false;
        avcodec_free_context (&decoder);
        avformat_close_input (&container);
        // FFmpeg may have replaced the I/O buffer since open(), so the context's current pointer
        // is freed, not the one first allocated. Closing the container leaves a caller's own I/O
        // context alone.
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
        av_frame_free (&frame);
        av_packet_free (&packet);
        streamIndex = -1;
        draining = false;
        decodedFrames = decodedUsed = 0;
        position = 0;
    }

    // Decodes from the start again up to the sample wanted: exact whatever the codec's
    // priming, and reading a reference never seeks.
    bool moveTo (juce::int64 target)
    {
        // Going back from 50000 to 10000 reopens the file and drops 10000 samples; going on from
        // 10000 to 12000 drops 2000 from where decoding stands.
        if (target < position)
        {
            close();
            if (! input->setPosition (0) || ! open())
                return false;
        }

        while (position < target)
        {
            if (decodedUsed == decodedFrames && ! decodeNextFrame())
            {
                // The data ended before the target. The length shrinks to what was found, and the
                // caller's read then finds no frame and fills with silence.
                lengthInSamples = std::min (lengthInSamples, position);
                position = target;
                return true;
            }
            const int skip = (int) juce::jmin ((juce::int64) (decodedFrames - decodedUsed), target - position);
            decodedUsed += skip;
            position += skip;
        }
        return true;
    }

    // Asks the decoder for a frame first and feeds it a packet when it wants more input, since one
    // packet may yield no frame or several. False means the data has ended, the decoder failed or
    // the frame could not be stored.
    bool decodeNextFrame()
    {
        decodedFrames = decodedUsed = 0;
        for (;;)
        {
            const int received = avcodec_receive_frame (decoder, frame);
            if (received == 0)
            {
                const bool stored = storeFrame();
                av_frame_unref (frame);
                if (! stored)
                    return false;
                if (decodedFrames > 0)
                    return true;
                // An empty frame carries no samples, so the search goes on.
                continue;
            }
            if (received != AVERROR (EAGAIN) || draining)
                return false;

            if (av_read_frame (container, packet) < 0)
            {
                // A null packet asks the decoder for the frames it still holds. The flag ends the
                // loop once those are out, instead of reading the file again. A read error is
                // treated like the end of the file.
                draining = true;
                avcodec_send_packet (decoder, nullptr);
                continue;
            }
            // A damaged packet is refused by the decoder and skipped.
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (decoder, packet);
            av_packet_unref (packet);
        }
    }

    // The decoded frame as float, channel after channel; false when it cannot be held.
    bool storeFrame()
    {
        const int frames = frame->nb_samples;
        if (frames <= 0)
            return true;

        // The buffer grows and is not shrunk. Its old content may go, because a new frame is
        // fetched after the last one is used up.
        if ((size_t) frames > decodedCapacity)
        {
            decoded.malloc ((size_t) numChannels * (size_t) frames);
            if (decoded == nullptr)
            {
                decodedCapacity = 0;
                return false;
            }
            decodedCapacity = (size_t) frames;
        }

        const auto format = (AVSampleFormat) frame->format;
        const bool planar = av_sample_fmt_is_planar (format) != 0;
        const int frameChannels = frame->ch_layout.nb_channels;

        // Converts one sample type to float. In a planar frame each channel has its own plane; in
        // a packed one they alternate, so the right channel of a stereo frame is read at 1, 3, 5
        // and so on.
        auto convert = [&] (auto sampleType, auto toFloat) {
            using Sample = decltype (sampleType);
            for (int ch = 0; ch < (int) numChannels; ++ch)
            {
                // Channels are spaced by capacity, not by this frame's length: after a frame of
                // 4096, one of 1152 still has its second channel at 4096. readSamples uses the
                // same spacing.
                float* out = decoded + (size_t) ch * decodedCapacity;
                // A frame may have fewer channels than the file announced when opened; the missing
                // ones become silence, and extra ones are ignored.
                if (ch >= frameChannels)
                {
                    std::memset (out, 0, (size_t) frames * sizeof (float));
                    continue;
                }
                const auto* in = planar ? reinterpret_cast<const Sample*> (frame->extended_data[ch])
                                        : reinterpret_cast<const Sample*> (frame->extended_data[0]) + ch;
                const int step = planar ? 1 : frameChannels;
                for (int i = 0; i < frames; ++i)
                    out[i] = toFloat (in[i * step]);
            }
        };

        // The planar and packed variants of a format share one case, as convert handles the
        // layout.
        switch (av_get_packed_sample_fmt (format))
        {
            case AV_SAMPLE_FMT_FLT: convert (float {}, [] (float x) { return x; }); break;
            case AV_SAMPLE_FMT_DBL: convert (double {}, [] (double x) { return (float) x; }); break;
            // Full scale is the negative limit: -32768 becomes -1.0 and 16384 becomes 0.5.
            case AV_SAMPLE_FMT_S16: convert (int16_t {}, [] (int16_t x) { return (float) x / 32768.0f; }); break;
            // Divided as a double, which holds all 32 bits; a float would round the sample first.
            case AV_SAMPLE_FMT_S32: convert (int32_t {}, [] (int32_t x) { return (float) ((double) x / 2147483648.0); }); break;
            // Unsigned samples have their silence at 128, so 192 becomes 0.5.
            case AV_SAMPLE_FMT_U8: convert (uint8_t {}, [] (uint8_t x) { return (float) (x - 128) / 128.0f; }); break;
            default: return false;
        }

        decodedFrames = frames;
        return true;
    }

    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool isOpen = false;
    bool draining = false;

    // The last decoded frame, decodedCapacity floats per channel; decodedUsed of its
    // decodedFrames are handed out already.
    juce::HeapBlock<float> decoded;
    size_t decodedCapacity = 0;
    int decodedFrames = 0, decodedUsed = 0;
    juce::int64 position = 0; // the file sample that the next frame handed out starts at
};
} // namespace

FFmpegAudioFormat::FFmpegAudioFormat() : juce::AudioFormat (ffmpegFormatName, ".m4a .mp3 .flac .ogg")
{
    // This setting applies to FFmpeg in the whole process, not to this object alone.
    av_log_set_level (AV_LOG_QUIET);
}

FFmpegAudioFormat::~FFmpegAudioFormat() = default;

juce::Array<int> FFmpegAudioFormat::getPossibleSampleRates() { return {}; }
juce::Array<int> FFmpegAudioFormat::getPossibleBitDepths() { return {}; }
bool FFmpegAudioFormat::canDoStereo() { return true; }
bool FFmpegAudioFormat::canDoMono() { return true; }
bool FFmpegAudioFormat::isCompressed() { return true; }

// On success the returned reader owns the stream. On failure the reader's destructor deletes it,
// unless the caller asked to keep it.
juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<FFmpegReader> (sourceStream);
    if (reader->open())
        return reader.release();

    // Detaching the stream keeps the base class destructor from deleting it.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::AudioFormatWriter* FFmpegAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    // This format is for reading; the null result leaves the output stream with the caller.
    return nullptr;
}
}
