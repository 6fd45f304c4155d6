#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv
{
// Files named by someone else (a path in a saved state, a shared file, a command line) can be
// anything the file system holds: a FIFO whose open waits for a writer, a device that never
// ends, a sparse file of gigabytes. These open the path without waiting and go on only when
// what was opened is a regular file.

// The open file as a stream, or null when it cannot be opened or is not a regular file.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

// The whole file, when it is a regular file of at most maxBytes; false otherwise, with `data`
// left empty.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

// True when nothing is at the path or a regular file is: only then may it be replaced.
bool isRegularFileOrMissing (const juce::File& file);
} // namespace qv
