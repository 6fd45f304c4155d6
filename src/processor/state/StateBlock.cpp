/*
 * Turns the bytes of a saved session into XML and reads and writes the numbers held in it as text.
 * parseBlock runs its checks from cheap to costly: header, length, zero bytes, UTF-8, forbidden
 * declarations and nesting, and the XML parser is reached once all of them pass. The number
 * readers are strict in the same way: they report failure by returning false and write their
 * output only on success, so a caller can preset a fallback and keep it.
 */
#include "processor/state/StateBlock.h"

#include <cmath>
#include <limits>
#include <cstring>

namespace xelo::state
{
namespace
{
// Read as a little-endian integer, so the low byte 0x56, "V", comes first in the block. It is the
// mark that JUCE's copyXmlToBinary writes, and the two must stay equal.
constexpr juce::uint32 magic = 0x21324356; // "VC2!"

bool containsIgnoringCase (const char* text, size_t length, const char* word)
{
    const auto wordLength = std::strlen (word);
    // The sum on the left avoids `length - wordLength`, which would wrap round to a huge unsigned
    // number for a text shorter than the word.
    for (size_t i = 0; i + wordLength <= length; ++i)
    {
        size_t k = 0;
        while (k < wordLength && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[i + k])
                                     == juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) word[k]))
            ++k;
        if (k == wordLength)
            return true;
    }
    return false;
}

size_t skipPast (const char* text, size_t length, size_t from, const char* terminator)
{
    const auto terminatorLength = std::strlen (terminator);
    for (size_t i = from; i + terminatorLength <= length; ++i)
        if (std::memcmp (text + i, terminator, terminatorLength) == 0)
            return i + terminatorLength;
    // Without a terminator the rest of the text counts as skipped, which ends the caller's loop.
    return length;
}

// Deepest element nesting of the text, counted without parsing it; quoted attribute values,
// comments, processing instructions and character data are stepped over.
int nestingDepth (const char* text, size_t length)
{
    // For "<a><b/></a>" the depth goes 1, 2, back to 1 at "/>", then 0, and the result is 2: a
    // self-closing element counts as a level of its own.
    int depth = 0, deepest = 0;
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (i + 1 < length && text[i + 1] == '/')
        {
            --depth;
            i = skipPast (text, length, i, ">");
            continue;
        }

        // Comments and CDATA must be tested before the general "<!" case below, which stops at the
        // first ">"; both may contain that character, and what follows it would then be counted as
        // tags.
        if (i + 3 < length && std::memcmp (text + i, "<!--", 4) == 0)
        {
            i = skipPast (text, length, i + 4, "-->");
            continue;
        }

        if (i + 8 < length && std::memcmp (text + i, "<![CDATA[", 9) == 0)
        {
            i = skipPast (text, length, i + 9, "]]>");
            continue;
        }

        if (i + 1 < length && (text[i + 1] == '?' || text[i + 1] == '!'))
        {
            i = skipPast (text, length, i, ">");
            continue;
        }

        deepest = juce::jmax (deepest, ++depth);
        char quote = 0;
        char previous = 0;
        for (++i; i < length; ++i)
        {
            const char c = text[i];
            // Inside quotes a ">" does not end the tag, and only the same kind of quote closes the
            // value.
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                // `previous` is the character just before the ">". In `<a b="/">` that is the
                // closing quote, so the slash in the value does not make the element self-closing.
                if (previous == '/')
                    --depth;
                ++i;
                break;
            }
            previous = c;
        }
    }
    return deepest;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes)
{
    // Eight bytes are the mark and the length alone, with no text. Refusing them here also keeps
    // `sizeInBytes - 8` below from going negative.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBlockBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    // The writer stores exactly the XML's byte count; a length past the end means a truncated block.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || length > (size_t) sizeInBytes - 8)
        return {};

    const char* text = bytes + 8;
    // The closing zero byte lies outside `length`, so one found within it means the text is
    // malformed.
    if (std::memchr (text, 0, length) != nullptr)
        return {};
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};
    if (containsIgnoringCase (text, length, "<!DOCTYPE") || containsIgnoringCase (text, length, "<!ENTITY"))
        return {};
    // JUCE's parser recurses into child elements, so the depth is limited before it runs.
    if (nestingDepth (text, length) > maxNesting)
        return {};

    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) length));
    return document.getDocumentElement();
}

bool parseFiniteNumber (const juce::String& text, float& result)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    const auto start = p;
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (p.isDigit())
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit())
        {
            ++p;
            ++digits;
        }
    }
    // Counts digits on both sides of the point: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! p.isDigit())
            return false;
        while (p.isDigit())
            ++p;
    }

    // The whole text must be used up, so "1.5dB" and even a trailing space are refused.
    if (! p.isEmpty())
        return false;

    const auto value = juce::String (start).getDoubleValue();
    // "1e999" is already infinite as a double, while "1e39" is a finite double beyond the largest
    // float, about 3.4e38, and needs the second test.
    if (! std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return false;

    result = (float) value;
    return true;
}

juce::String levelsToString (const std::array<float, 30>& levels)
{
    juce::String text;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        if (i > 0)
            text << ",";
        text << juce::String (levels[i], 2);
    }
    return text;
}

bool levelsFromString (const juce::String& text, std::array<float, 30>& levels)
{
    if (text.isEmpty())
        return false;

    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    if (pieces.size() != (int) levels.size())
        return false;

    // Parsed into a local array first, so a bad last piece cannot leave `levels` half overwritten.
    // An empty piece, as in "1,,2", has no digits and fails too.
    std::array<float, 30> parsed {};
    for (size_t i = 0; i < parsed.size(); ++i)
    {
        if (! parseFiniteNumber (pieces[(int) i], parsed[i]))
            return false;
    }

    levels = parsed;
    return true;
}
}
