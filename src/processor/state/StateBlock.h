#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace xelo::state
{
// A real block is about 10 KiB; anything this large is not ours.
inline constexpr int maxBlockBytes = 4 * 1024 * 1024;

// Root, PARAM and nothing deeper in a real block.
inline constexpr int maxNesting = 8;

/** Returns the XML of a well-formed state block ("VC2!", 32-bit length, UTF-8 XML, zero byte),
    or nullptr when the block is truncated, oversized, not valid UTF-8, holds a document type or
    entity declaration, nests deeper than a real block can, or does not parse. The text is
    screened before the XML parser sees it. */
std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes);

/** Reads a plain decimal number (leading spaces, optional sign, digits, point, exponent).
    Anything else, and every value that is not a finite float ("nan", "inf", "1e999"), is refused. */
bool parseFiniteNumber (const juce::String& text, float& result);

/** Thirty band levels with two decimals each, joined by ",". */
juce::String levelsToString (const std::array<float, 30>& levels);

/** Reads thirty comma-separated levels into `levels` and returns true; with any other count
    or a piece that is not a finite number, leaves `levels` unchanged and returns false. */
bool levelsFromString (const juce::String& text, std::array<float, 30>& levels);
}
