#include "processor/StateBlock.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock blockFromText (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String nested (int depth)
{
    juce::String open, close;
    for (int i = 0; i < depth; ++i)
    {
        open << "<a>";
        close << "</a>";
    }
    return open + close;
}
} // namespace

TEST (StateBlockParse, AcceptsWellFormedBlocksAndRefusesHostileOnes)
{
    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <XeloMasterState><PARAM id=\"a\" value=\"1\"/></XeloMasterState>";
    EXPECT_NE (xelo::state::parseBlock (blockFromText (good).getData(), (int) blockFromText (good).getSize()), nullptr);

    const struct
    {
        const char* name;
        juce::String xml;
    } hostile[] = {
        { "entity", "<!DOCTYPE r [<!ENTITY a \"x&a;\">]><r>&a;</r>" },
        { "doctype lower case", "<!doctype r><r/>" },
        { "deep nesting", nested (100) },
        { "not xml", "hello" },
    };
    for (const auto& c : hostile)
    {
        const auto block = blockFromText (c.xml);
        EXPECT_EQ (xelo::state::parseBlock (block.getData(), (int) block.getSize()), nullptr) << c.name;
    }

    const auto shallow = blockFromText (nested (3));
    EXPECT_NE (xelo::state::parseBlock (shallow.getData(), (int) shallow.getSize()), nullptr);

    auto invalidUtf8 = blockFromText ("<r a=\"xx\"/>");
    static_cast<char*> (invalidUtf8.getData())[12] = (char) 0xff;
    EXPECT_EQ (xelo::state::parseBlock (invalidUtf8.getData(), (int) invalidUtf8.getSize()), nullptr);

    auto truncated = blockFromText (good);
    EXPECT_EQ (xelo::state::parseBlock (truncated.getData(), (int) truncated.getSize() - 20), nullptr);

    auto wrongMagic = blockFromText (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (xelo::state::parseBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);

    EXPECT_EQ (xelo::state::parseBlock (nullptr, 0), nullptr);
    EXPECT_EQ (xelo::state::parseBlock ("VC2!", 4), nullptr);
}

TEST (StateBlockNumbers, OnlyPlainFiniteDecimalsAreNumbers)
{
    const struct
    {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        { "1", true, 1.0 },       { "-0.25", true, -0.25 }, { "  +3.5", true, 3.5 }, { "1e3", true, 1000.0 },
        { ".5", true, 0.5 },      { "nan", false, 0 },      { "inf", false, 0 },     { "-inf", false, 0 },
        { "1e999", false, 0 },    { "", false, 0 },         { "abc", false, 0 },     { "1.0x", false, 0 },
        { "1e", false, 0 },       { "-", false, 0 },
    };
    for (const auto& c : cases)
    {
        double value = 123.0;
        EXPECT_EQ (xelo::state::parseFiniteNumber (c.text, value), c.accepted) << c.text;
        EXPECT_DOUBLE_EQ (value, c.accepted ? c.value : 123.0) << c.text;
    }
}

TEST (StateBlockLevels, TextFormAndStrictReading)
{
    std::array<float, 30> levels {};
    EXPECT_EQ (xelo::state::levelsToString (levels), juce::String::repeatedString ("0.00,", 29) + "0.00");

    levels[0] = -3.14159f;
    levels[29] = 12.5f;
    const auto text = xelo::state::levelsToString (levels);
    EXPECT_TRUE (text.startsWith ("-3.14,0.00"));
    EXPECT_TRUE (text.endsWith (",12.50"));

    std::array<float, 30> read {};
    read.fill (7.0f);
    ASSERT_TRUE (xelo::state::levelsFromString (text, read));
    EXPECT_FLOAT_EQ (read[0], -3.14f);
    EXPECT_FLOAT_EQ (read[29], 12.5f);

    juce::StringArray ones;
    for (int i = 0; i < 30; ++i)
        ones.add ("1");
    ASSERT_TRUE (xelo::state::levelsFromString (ones.joinIntoString (","), read));
    for (auto v : read)
        EXPECT_FLOAT_EQ (v, 1.0f);

    // A list of the wrong length, or with any piece that is not a finite number, is ignored whole.
    const auto before = read;
    auto withNan = ones;
    withNan.set (4, "nan");
    auto withWord = ones;
    withWord.set (9, "loud");
    auto withHuge = ones;
    withHuge.set (2, "1e300");
    for (const auto& bad : { juce::String ("1,2,3"), juce::String(), juce::String::repeatedString (",", 29),
                             withNan.joinIntoString (","), withWord.joinIntoString (","), withHuge.joinIntoString (",") })
    {
        EXPECT_FALSE (xelo::state::levelsFromString (bad, read)) << bad;
        EXPECT_EQ (read, before);
    }
}
