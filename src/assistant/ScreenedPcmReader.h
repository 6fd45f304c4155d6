#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace xelo
{
// The framework's WAV and AIFF readers, handed the audio of a file behind a header written
// here from what the file's own header says, once that passed a check: plain PCM of 8 to 32
// bits or 32-bit float, 1 to maxPcmChannels channels, and as many frames as the file really
// holds (a header's lengths only lower that). The framework's readers then never see a frame
// wider than they read in one pass, a channel count that is negative, a channel mask, or a
// metadata chunk whose claimed length they would allocate; the product reads none of those.
// Null when the stream is not such a file; the stream is released either way.
inline constexpr int maxPcmChannels = 256;

std::unique_ptr<juce::AudioFormatReader> openScreenedWav (std::unique_ptr<juce::InputStream> file);
std::unique_ptr<juce::AudioFormatReader> openScreenedAiff (std::unique_ptr<juce::InputStream> file);
} // namespace xelo
