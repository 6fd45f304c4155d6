#include "assistant/ScreenedPcmReader.h"

#include <cstring>
#include <limits>

namespace xelo
{
namespace
{
// Real files hold a handful of chunks before their audio; a walk over millions of empty ones
// is not a file worth the time.
constexpr int mostChunksBeforeAudio = 256;

struct PcmLayout
{
    int channels = 0;
    int bits = 0;
    bool floatingPoint = false;
    bool littleEndian = true;
    juce::uint32 wavRate = 0;       // WAV only
    juce::uint8 aiffRate[10] {};    // AIFF only: the 80-bit float as the file holds it
    juce::int64 claimedFrames = -1; // AIFF's COMM count; -1 when the header gives none
    juce::int64 dataStart = -1;
    juce::int64 dataBytes = 0;      // what the file holds, at most what its header claims

    int frameBytes() const { return channels * bits / 8; }

    bool isReadable() const
    {
        const bool knownWidth = floatingPoint ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        return channels >= 1 && channels <= maxPcmChannels && knownWidth && dataStart >= 0;
    }

    // The bytes of whole frames that the file holds, within what a header of `limit` bytes can say.
    juce::int64 wholeFrameBytes (juce::int64 limit) const
    {
        const juce::int64 width = frameBytes();
        juce::int64 frames = std::min (dataBytes, limit) / width;
        if (claimedFrames >= 0)
            frames = std::min (frames, claimedFrames);
        return frames * width;
    }
};

bool readExactly (juce::InputStream& in, juce::int64 position, void* destination, int bytes)
{
    return in.setPosition (position) && in.read (destination, bytes) == bytes;
}

juce::uint32 littleU32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 littleU16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 bigU32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::int16 bigS16 (const juce::uint8* p) { return (juce::int16) juce::ByteOrder::bigEndianShort (p); }

bool isTag (const juce::uint8* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

// What comes after the format tag of a WAV fmt chunk, for tags 1 (PCM), 3 (float) and
// 0xFFFE (extensible: its sub-format GUID says which of the two).
bool readWavFormat (const juce::uint8* body, juce::uint32 length, PcmLayout& layout)
{
    static const juce::uint8 guidTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    static const juce::uint8 ambisonicTail[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
    if (length < 16)
        return false;

    juce::uint32 tag = littleU16 (body);
    if (tag == 0xfffe)
    {
        if (length < 40)
            return false;
        const juce::uint8* guid = body + 24;
        const bool known = std::memcmp (guid + 4, guidTail, 12) == 0 || std::memcmp (guid + 4, ambisonicTail, 12) == 0;
        tag = known ? littleU32 (guid) : 0;
    }
    if (tag != 1 && tag != 3)
        return false;

    layout.floatingPoint = tag == 3;
    layout.channels = littleU16 (body + 2);
    layout.wavRate = littleU32 (body + 4);
    layout.bits = littleU16 (body + 14);
    return true;
}

// What a chunk's handler makes of it.
enum class Chunk
{
    next,
    audio,
    damaged
};

// Hands each chunk after the 12-byte file header, in order, to handle (tag, length, where
// its body starts) until that finds the audio (true) or the file turns out damaged or ends.
template <typename Handler>
bool walkChunks (juce::InputStream& in, bool bigEndian, Handler&& handle)
{
    const juce::int64 size = in.getTotalLength();
    juce::int64 position = 12;
    for (int chunks = 0; chunks < mostChunksBeforeAudio && position + 8 <= size; ++chunks)
    {
        juce::uint8 header[8];
        if (! readExactly (in, position, header, 8))
            return false;
        const juce::uint32 length = bigEndian ? bigU32 (header + 4) : littleU32 (header + 4);
        const Chunk found = handle (header, length, position + 8);
        if (found != Chunk::next)
            return found == Chunk::audio;
        position += 8 + (juce::int64) length + (length & 1);
    }
    return false;
}

bool walkWav (juce::InputStream& in, PcmLayout& layout)
{
    juce::uint8 head[12];
    if (! readExactly (in, 0, head, 12) || ! isTag (head + 8, "WAVE"))
        return false;
    const bool rf64 = isTag (head, "RF64");
    if (! rf64 && ! isTag (head, "RIFF"))
        return false;

    const juce::int64 size = in.getTotalLength();
    juce::int64 rf64DataBytes = -1; // from the ds64 chunk
    bool haveFormat = false;
    return walkChunks (in, false, [&] (const juce::uint8* tag, juce::uint32 length, juce::int64 body) {
        if (isTag (tag, "ds64") && rf64 && length >= 28)
        {
            juce::uint8 sizes[16];
            if (! readExactly (in, body, sizes, 16))
                return Chunk::damaged;
            rf64DataBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        else if (isTag (tag, "fmt "))
        {
            juce::uint8 format[40] {};
            const int wanted = (int) std::min<juce::uint32> (length, sizeof (format));
            if (haveFormat || ! readExactly (in, body, format, wanted) || ! readWavFormat (format, length, layout))
                return Chunk::damaged;
            haveFormat = true;
        }
        else if (isTag (tag, "data"))
        {
            // An RF64 size that is missing or negative says nothing: the audio runs to the end.
            // The chunks after the audio are metadata: never needed, never read.
            const juce::int64 rest = size - body;
            const juce::int64 claimed = ! rf64 || length != 0xffffffffu ? (juce::int64) length : rf64DataBytes >= 0 ? rf64DataBytes : rest;
            layout.dataStart = body;
            layout.dataBytes = std::min (claimed, rest);
            return haveFormat ? Chunk::audio : Chunk::damaged;
        }
        return Chunk::next;
    });
}

bool walkAiff (juce::InputStream& in, PcmLayout& layout)
{
    juce::uint8 head[12];
    if (! readExactly (in, 0, head, 12) || ! isTag (head, "FORM") || ! (isTag (head + 8, "AIFF") || isTag (head + 8, "AIFC")))
        return false;

    const juce::int64 size = in.getTotalLength();
    bool haveFormat = false;
    layout.littleEndian = false;
    return walkChunks (in, true, [&] (const juce::uint8* tag, juce::uint32 length, juce::int64 body) {
        if (isTag (tag, "COMM"))
        {
            juce::uint8 common[22] {};
            if (haveFormat || length < 18 || ! readExactly (in, body, common, length >= 22 ? 22 : 18))
                return Chunk::damaged;
            // Signed in the file: a negative count is a damaged header, never a large one.
            layout.channels = bigS16 (common);
            layout.claimedFrames = (juce::int32) bigU32 (common + 2);
            layout.bits = bigS16 (common + 6);
            std::memcpy (layout.aiffRate, common + 8, 10);
            if (layout.claimedFrames < 0)
                return Chunk::damaged;
            if (length >= 22)
            {
                const juce::uint8* compression = common + 18;
                if (isTag (compression, "sowt"))
                    layout.littleEndian = true;
                else if (isTag (compression, "fl32") || isTag (compression, "FL32"))
                    layout.floatingPoint = true;
                else if (! isTag (compression, "NONE") && ! isTag (compression, "twos"))
                    return Chunk::damaged;
            }
            haveFormat = true;
        }
        else if (isTag (tag, "SSND"))
        {
            juce::uint8 offsets[8];
            if (! haveFormat || length < 8 || ! readExactly (in, body, offsets, 8))
                return Chunk::damaged;
            layout.dataStart = body + 8 + bigU32 (offsets);
            layout.dataBytes = std::max ((juce::int64) 0, std::min ((juce::int64) length - 8 - bigU32 (offsets), size - layout.dataStart));
            return Chunk::audio;
        }
        return Chunk::next;
    });
}

// The header written here, then the file's audio bytes: all the framework's reader sees.
class HeaderedStream : public juce::InputStream
{
public:
    HeaderedStream (juce::MemoryBlock headerBytes, std::unique_ptr<juce::InputStream> source, juce::int64 start, juce::int64 bytes)
        : header (std::move (headerBytes)), file (std::move (source)), dataStart (start), dataBytes (bytes)
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int bytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();
        if (position < headerSize && bytes > 0)
        {
            const int n = (int) std::min ((juce::int64) bytes, headerSize - position);
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
            position += n;
            done += n;
        }
        const juce::int64 left = getTotalLength() - position;
        if (done < bytes && left > 0 && file->setPosition (dataStart + position - headerSize))
        {
            const int got = file->read (out + done, (int) std::min ((juce::int64) (bytes - done), left));
            if (got > 0)
            {
                position += got;
                done += got;
            }
        }
        return done;
    }

private:
    juce::MemoryBlock header;
    std::unique_ptr<juce::InputStream> file;
    juce::int64 dataStart, dataBytes, position = 0;
};

// RF64, so that any length fits; a plain fmt chunk, so that no channel mask is there to read.
juce::MemoryBlock wavHeader (const PcmLayout& layout, juce::int64 dataBytes)
{
    juce::MemoryOutputStream out;
    const int width = layout.frameBytes();
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt (28);
    out.writeInt64 (72 + dataBytes); // what follows the RIFF size field
    out.writeInt64 (dataBytes);
    out.writeInt64 (0);
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (layout.floatingPoint ? 3 : 1);
    out.writeShort ((short) layout.channels);
    out.writeInt ((int) layout.wavRate);
    out.writeInt ((int) (layout.wavRate * (juce::uint32) width));
    out.writeShort ((short) width);
    out.writeShort ((short) layout.bits);
    out.write ("data", 4);
    out.writeInt (-1);
    return out.getMemoryBlock();
}

juce::MemoryBlock aiffHeader (const PcmLayout& layout, juce::int64 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 30 + 16 + dataBytes));
    out.write ("AIFC", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (22);
    out.writeShortBigEndian ((short) layout.channels);
    out.writeIntBigEndian ((int) (dataBytes / layout.frameBytes()));
    out.writeShortBigEndian ((short) layout.bits);
    out.write (layout.aiffRate, 10);
    out.write (layout.floatingPoint ? "fl32" : layout.littleEndian ? "sowt" : "NONE", 4);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    return out.getMemoryBlock();
}

std::unique_ptr<juce::AudioFormatReader> openScreened (std::unique_ptr<juce::InputStream> file, bool aiff)
{
    PcmLayout layout;
    if (file == nullptr || ! (aiff ? walkAiff (*file, layout) : walkWav (*file, layout)) || ! layout.isReadable())
        return {};

    // The framework's AIFF reader takes its lengths as signed 32-bit numbers.
    const juce::int64 limit = aiff ? std::numeric_limits<juce::int32>::max() - 64 : std::numeric_limits<juce::int64>::max() / 2;
    const auto dataBytes = layout.wholeFrameBytes (limit);
    const auto header = aiff ? aiffHeader (layout, dataBytes) : wavHeader (layout, dataBytes);
    auto* stream = new HeaderedStream (header, std::move (file), layout.dataStart, dataBytes);

    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (stream, true));
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> openScreenedWav (std::unique_ptr<juce::InputStream> file)
{
    return openScreened (std::move (file), false);
}

std::unique_ptr<juce::AudioFormatReader> openScreenedAiff (std::unique_ptr<juce::InputStream> file)
{
    return openScreened (std::move (file), true);
}
} // namespace xelo
