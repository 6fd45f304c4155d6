#include "kit/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv
{
namespace
{
// A stream over a descriptor that was checked after it was opened, so that nothing can be
// swapped in between the check and the read.
class RegularFileStream : public juce::InputStream
{
public:
    RegularFileStream (int descriptor, juce::int64 bytes) : fd (descriptor), size (bytes) {}
    ~RegularFileStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, size, newPosition);
        return true;
    }

    int read (void* destination, int bytes) override
    {
        if (bytes <= 0)
            return 0;
        for (;;)
        {
            const auto got = ::pread (fd, destination, (size_t) bytes, (off_t) position);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return 0;
            position += got;
            return (int) got;
        }
    }

private:
    const int fd;
    const juce::int64 size;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFileStream)
};

// O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
int openWithoutWaiting (const juce::File& file, struct stat& info)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return -1;
    }
    // A regular file never blocks; plain reads from here on.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    struct stat info {};
    const int fd = openWithoutWaiting (file, info);
    if (fd < 0)
        return {};
    return std::make_unique<RegularFileStream> (fd, (juce::int64) info.st_size);
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    auto stream = openRegularFile (file);
    if (stream == nullptr || stream->getTotalLength() > maxBytes)
        return false;

    // Read until the end as it is now: a file that grows while it is read stops at the limit.
    stream->readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes)
    {
        data.reset();
        return false;
    }
    return true;
}

bool isRegularFileOrMissing (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode);
}
} // namespace qv
