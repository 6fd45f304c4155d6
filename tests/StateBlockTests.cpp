/*
 * Checks how a saved state is read and written, first through the free functions for blocks,
 * numbers and level lists, then through whole processors. Input takes one of two paths:
 * blockFromText wraps any text in a correct header, even text that is not XML, while blockWith and
 * blockFromXml alter the XML of a fresh processor and pack it with the framework's writer. The
 * processor tests then restore the block and compare the result with expected values or with the
 * state saved before. The rule behind most cases is that bad input is refused whole or falls back
 * to a defined value, and never leaves a half-applied state.
 */
#include "processor/state/StateBlock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Builds the binary layout by hand: four magic bytes, a four-byte length, the text and a closing
// zero, nine bytes more than the text. Nothing checks the text, so it can carry what an XML writer
// would not produce.
juce::MemoryBlock blockFromText (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The stream writes integers low byte first, so these four bytes read "VC2!" in the block.
    out.writeInt (0x21324356);
    // The length counts UTF-8 bytes, not characters, and leaves out the header and the closing
    // zero.
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    // The stream may reserve more than it has written; flushing trims the block to its real size
    // before it is returned.
    out.flush();
    return block;
}

// Puts elements inside one another: a depth of 3 gives three opening tags followed by three
// closing ones.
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

    // Each text gets a valid header, so a refusal has to come from the text itself. The entity
    // refers to itself and could be expanded without end.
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

    // Nesting as such is allowed: 3 levels pass where 100 are refused.
    const auto shallow = blockFromText (nested (3));
    EXPECT_NE (xelo::state::parseBlock (shallow.getData(), (int) shallow.getSize()), nullptr);

    auto invalidUtf8 = blockFromText ("<r a=\"xx\"/>");
    static_cast<char*> (invalidUtf8.getData())[12] = (char) 0xff;
    EXPECT_EQ (xelo::state::parseBlock (invalidUtf8.getData(), (int) invalidUtf8.getSize()), nullptr);

    auto truncated = blockFromText (good);
    // Only the size passed in shrinks. The header still announces the full text, which now runs 20
    // bytes past the end.
    EXPECT_EQ (xelo::state::parseBlock (truncated.getData(), (int) truncated.getSize() - 20), nullptr);

    auto wrongMagic = blockFromText (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (xelo::state::parseBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);

    EXPECT_EQ (xelo::state::parseBlock (nullptr, 0), nullptr);
    // Four bytes hold the right magic but no length field, so the size must be checked before the
    // length is read.
    EXPECT_EQ (xelo::state::parseBlock ("VC2!", 4), nullptr);
}

TEST (StateBlockNumbers, OnlyPlainFiniteDecimalsAreNumbers)
{
    // Leading spaces, a sign, a bare fraction and an exponent are accepted, but the whole text has
    // to be used up: "1.0x" and "1e" start with a number and still fail. "1e300" is finite as a
    // double but too large for a float.
    const struct
    {
        const char* text;
        bool accepted;
        float value;
    } cases[] = {
        { "1", true, 1.0 },       { "-0.25", true, -0.25 }, { "  +3.5", true, 3.5 }, { "1e3", true, 1000.0 },
        { ".5", true, 0.5 },      { "nan", false, 0 },      { "inf", false, 0 },     { "-inf", false, 0 },
        { "1e999", false, 0 },    { "", false, 0 },         { "abc", false, 0 },     { "1.0x", false, 0 },
        { "1e", false, 0 },       { "-", false, 0 },        { "1e300", false, 0 },
    };
    for (const auto& c : cases)
    {
        // A marker value: a refused text must leave the caller's variable at 123.
        float value = 123.0f;
        EXPECT_EQ (xelo::state::parseFiniteNumber (c.text, value), c.accepted) << c.text;
        EXPECT_FLOAT_EQ (value, c.accepted ? c.value : 123.0f) << c.text;
    }
}

TEST (StateBlockLevels, TextFormAndStrictReading)
{
    std::array<float, 30> levels {};
    EXPECT_EQ (xelo::state::levelsToString (levels), juce::String::repeatedString ("0.00,", 29) + "0.00");

    // Two decimals are kept, so -3.14159 is written as -3.14 and comes back as that, while 12.5 is
    // padded to 12.50 and loses nothing.
    levels[0] = -3.14159f;
    levels[29] = 12.5f;
    const auto text = xelo::state::levelsToString (levels);
    EXPECT_TRUE (text.startsWith ("-3.14,0.00"));
    EXPECT_TRUE (text.endsWith (",12.50"));

    std::array<float, 30> read {};
    // Filled with a value that is not in the text, so an entry that was never written would show.
    read.fill (7.0f);
    ASSERT_TRUE (xelo::state::levelsFromString (text, read));
    EXPECT_FLOAT_EQ (read[0], -3.14f);
    EXPECT_FLOAT_EQ (read[29], 12.5f);

    juce::StringArray ones;
    for (int i = 0; i < 30; ++i)
        ones.add ("1");
    // Decimals are not required on reading, only thirty finite numbers.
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
        // The list of 29 commas has thirty pieces, all of them empty, so its length is right and
        // its content is what fails.
        EXPECT_FALSE (xelo::state::levelsFromString (bad, read)) << bad;
        EXPECT_EQ (read, before);
    }
}

//==============================================================================
// The processor's state block.

#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
juce::MemoryBlock stateOf (xelo::XeloMasterProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (xelo::XeloMasterProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Reads the saved block with the framework's own reader, so the saved form is judged independently
// of parseBlock. Callers use the result without a null check and rely on a readable block.
std::unique_ptr<juce::XmlElement> xmlOf (xelo::XeloMasterProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The value is in the parameter's own units, such as decibels for a gain, and is converted to 0 to
// 1 for the host interface. The identifier must exist.
void set (xelo::XeloMasterProcessor& p, const juce::String& parameterId, float value)
{
    auto* parameter = p.parameters.getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The raw value is in the parameter's own units, unlike getValue, which gives 0 to 1.
float valueOf (xelo::XeloMasterProcessor& p, const juce::String& parameterId)
{
    return p.parameters.getRawParameterValue (parameterId)->load();
}

// The whole order is held packed in one atomic value, so a single load gives a consistent order.
xelo::ModuleOrder orderOf (const xelo::XeloMasterProcessor& p)
{
    return xelo::unpackModuleOrder (p.moduleOrder.load());
}

// A block of a fresh processor with the root attributes changed.
juce::MemoryBlock blockWith (std::initializer_list<std::pair<const char*, juce::String>> attributes)
{
    xelo::XeloMasterProcessor source;
    // Starting from a complete, valid state means that a test result can only come from the
    // attributes named. An attribute the fresh state lacks, such as a reference curve, is added.
    auto xml = xmlOf (source);
    for (const auto& [name, value] : attributes)
        xml->setAttribute (name, value);
    return blockFromXml (*xml);
}
} // namespace

TEST (ProcessorState, ByteFormatOfANewProcessor)
{
    xelo::XeloMasterProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Nine bytes are the header and the closing zero; the subtractions below would wrap around on
    // a smaller block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length covers the text alone: a block of 1009 bytes would store 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String xmlText (juce::CharPointer_UTF8 (bytes + 8), (size_t) block.getSize() - 9);
    EXPECT_TRUE (xmlText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <XeloMasterState"));
    EXPECT_FALSE (xmlText.containsChar ('\n'));

    const auto xml = xmlOf (p);
    EXPECT_EQ (xml->getTagName(), "XeloMasterState");
    EXPECT_EQ (xml->getNumChildElements(), 177);
    // Only these three attributes are written by a new processor; the reference and match data are
    // absent until there are any.
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getStringAttribute ("assistantTarget"), "0");
    EXPECT_EQ (xml->getStringAttribute ("program"), "0");
    EXPECT_EQ (xml->getStringAttribute ("moduleOrder"), "0,7,8,1,9,2,11,10,3,4");
}

TEST (ProcessorState, RoundTripRestoresTheWholeWork)
{
    xelo::XeloMasterProcessor source;
    set (source, xelo::id::inputGain, 4.5f);                 // continuous
    set (source, xelo::id::eqOn, 0.0f);                       // switch
    set (source, xelo::id::maxMode, 3.0f);                    // choice
    set (source, xelo::id::eq (2, "freq"), 2500.0f);          // per band
    // The default order reversed, which differs from it at every position.
    source.setModuleOrder ({ 4, 3, 10, 11, 2, 9, 1, 8, 7, 0 });
    source.setCurrentProgram (5);
    source.hasReferenceCurve = true;
    for (int i = 0; i < 10; ++i)
        source.referenceCurve[i] = -1.234f * (float) i;
    source.referenceLufs = -8.25f;
    // Target 10 survives a restore only beside a reference curve, which is why the curve is set as
    // well.
    source.assistantTarget = 10;
    source.hasMatchReference = true;
    source.hasMatchSource = true;
    for (int i = 0; i < 30; ++i)
    {
        source.matchReference[i] = 0.5f * (float) i;
        source.matchSource[i] = -0.25f * (float) i;
    }
    source.referencePath = "/music/reference track.wav";
    set (source, xelo::id::outputGain, -3.0f); // after the program, which keeps the gains anyway

    xelo::XeloMasterProcessor restored;
    restore (restored, stateOf (source));

    // Parameters are compared by index in their 0 to 1 form, which works because both processors
    // list them in the same order.
    for (int i = 0; i < source.getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (restored.getParameters()[i]->getValue(), source.getParameters()[i]->getValue()) << i;
    EXPECT_EQ (orderOf (restored), (xelo::ModuleOrder { 4, 3, 10, 11, 2, 9, 1, 8, 7, 0 }));
    EXPECT_EQ (restored.getCurrentProgram(), 5);
    EXPECT_EQ (restored.assistantTarget, 10);
    EXPECT_TRUE (restored.hasReferenceCurve);
    // The tolerance is half a step of the second decimal: -1.234 may come back as -1.23, which is
    // 0.004 away.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (restored.referenceCurve[i], source.referenceCurve[i], 0.005f);
    EXPECT_FLOAT_EQ (restored.referenceLufs, -8.25f);
    EXPECT_TRUE (restored.hasMatchReference);
    EXPECT_TRUE (restored.hasMatchSource);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_NEAR (restored.matchReference[i], source.matchReference[i], 0.005f);
        EXPECT_NEAR (restored.matchSource[i], source.matchSource[i], 0.005f);
    }
    // Restoring only notes the path as pending. The current path stays empty, since no reference
    // has been loaded yet.
    EXPECT_EQ (restored.pendingReferencePath, "/music/reference track.wav");
    EXPECT_TRUE (restored.referencePath.isEmpty());

    // The next save writes the restored work again, under the canonical tag.
    EXPECT_EQ (xmlOf (restored)->getStringAttribute ("moduleOrder"), "4,3,10,11,2,9,1,8,7,0");
}

TEST (ProcessorState, BrokenBlocksLeaveTheStateExactlyAsItWas)
{
    // Gives every parameter the same value text and leaves the rest of a fresh state valid, so one
    // block tests the rule on all parameters at once.
    auto withParamValue = [] (const juce::String& value)
    {
        xelo::XeloMasterProcessor source;
        auto xml = xmlOf (source);
        for (auto* child : xml->getChildIterator())
            child->setAttribute ("value", value);
        auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
        return blockFromText (text);
    };

    juce::MemoryBlock valid;
    {
        xelo::XeloMasterProcessor source;
        // The gain differs from the default, so a damaged copy that was applied in part would show
        // in the comparison.
        set (source, xelo::id::inputGain, 6.0f);
        valid = stateOf (source);
    }

    // Half the bytes are gone, but the header still announces the full length.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock wrongMagic (valid);
    static_cast<char*> (wrongMagic.getData())[1] = 'Z';
    juce::MemoryBlock lengthPastEnd (valid);
    // The second 32-bit word is the length field; it now reaches beyond the end of the block.
    static_cast<juce::uint32*> (lengthPastEnd.getData())[1] = (juce::uint32) valid.getSize() + 100;
    juce::MemoryBlock invalidUtf8 (valid);
    // 0xc3 opens a two-byte character, and 0x28 cannot be its second byte.
    static_cast<unsigned char*> (invalidUtf8.getData())[60] = 0xc3;
    static_cast<unsigned char*> (invalidUtf8.getData())[61] = 0x28;
    // Starts with a valid block, is filled up with zeros and has a length that fits its size, so
    // the header is consistent and does not give it away.
    juce::MemoryBlock huge (10 * 1024 * 1024, true);
    std::memcpy (huge.getData(), valid.getData(), valid.getSize());
    static_cast<juce::uint32*> (huge.getData())[1] = (juce::uint32) huge.getSize() - 9;

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "three bytes", juce::MemoryBlock ("VC2", 3) },
        { "wrong magic", wrongMagic },
        { "truncated", truncated },
        { "length past the end", lengthPastEnd },
        { "invalid UTF-8", invalidUtf8 },
        { "wrong root", blockFromText ("<?xml version=\"1.0\"?> <OtherState assistantTarget=\"3\"/>") },
        { "not XML", blockFromText ("just some words") },
        { "entity bomb", blockFromText ("<!DOCTYPE XeloMasterState [<!ENTITY a \"x&a;\">]><XeloMasterState program=\"&a;\"/>") },
        { "10 MiB", huge },
    };

    for (const auto& c : cases)
    {
        xelo::XeloMasterProcessor p;
        // Ceiling, order and program are all moved off their defaults, so falling back to a fresh
        // state would be noticed just like a partial restore.
        set (p, xelo::id::maxCeiling, -2.0f);
        p.setModuleOrder ({ 4, 3, 10, 11, 2, 9, 1, 8, 7, 0 });
        p.setCurrentProgram (3);
        const auto before = stateOf (p);
        restore (p, c.block);
        // Comparing the saved bytes covers everything the state holds, not just the values set
        // above.
        EXPECT_EQ (stateOf (p), before) << c.name;
    }

    // Values that are no finite number keep the current value; out-of-range values are clamped.
    for (const auto* bad : { "nan", "inf", "-inf", "1e999", "loud", "" })
    {
        xelo::XeloMasterProcessor p;
        set (p, xelo::id::inputGain, 2.5f);
        restore (p, withParamValue (bad));
        EXPECT_FLOAT_EQ (valueOf (p, xelo::id::inputGain), 2.5f) << bad;
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << bad;
    }
    {
        xelo::XeloMasterProcessor p;
        // 1e30 still fits a float, so it counts as a number and is clamped to the top of each
        // range, which is 1.0 in the 0 to 1 form. 1e999 above is refused instead.
        restore (p, withParamValue ("1e30"));
        const auto range = p.parameters.getParameter (xelo::id::inputGain)->getNormalisableRange();
        EXPECT_FLOAT_EQ (valueOf (p, xelo::id::inputGain), range.end);
        for (auto* parameter : p.getParameters())
            EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f);
    }
}

TEST (ProcessorState, RootPropertiesAreReadByTheirRules)
{
    juce::StringArray curve;
    for (int i = 0; i < 10; ++i)
        curve.add ("1.50");
    const auto curveText = curve.joinIntoString (",");

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        // Targets are limited to 0 to 9, and 10 is kept only with a usable curve: -3 gives 0, 99
        // gives 9, and 10 without a curve gives 9.
        int target;
        // A curve needs ten finite values. The nan case replaces every pair "1.50,1.50" by
        // "nan,1.50", so it still has ten pieces and fails on their content.
        bool curve;
        // A list with a repeat, a missing module or module 5 gives the default order, not the one
        // the processor had before. A leading space does no harm.
        xelo::ModuleOrder order;
        // Programs are clamped to the list, whose last index is 28: 40 gives 28 and -2 gives 0.
        int program;
    } cases[] = {
        { "reference target with a curve", blockWith ({ { "assistantTarget", "10" }, { "referenceCurve", curveText } }), 10, true, xelo::module::defaultOrder, 0 },
        { "reference target without a curve", blockWith ({ { "assistantTarget", "10" } }), 9, false, xelo::module::defaultOrder, 0 },
        { "negative target", blockWith ({ { "assistantTarget", "-3" } }), 0, false, xelo::module::defaultOrder, 0 },
        { "huge target", blockWith ({ { "assistantTarget", "99" } }), 9, false, xelo::module::defaultOrder, 0 },
        { "curve of nine", blockWith ({ { "referenceCurve", "1,2,3,4,5,6,7,8,9" } }), 0, false, xelo::module::defaultOrder, 0 },
        { "curve with nan", blockWith ({ { "referenceCurve", curveText.replace ("1.50,1.50", "nan,1.50") } }), 0, false, xelo::module::defaultOrder, 0 },
        { "repeated module", blockWith ({ { "moduleOrder", "0,7,8,1,9,2,11,10,3,3" } }), 0, false, xelo::module::defaultOrder, 0 },
        { "nine modules", blockWith ({ { "moduleOrder", "0,7,8,1,9,2,11,10,3" } }), 0, false, xelo::module::defaultOrder, 0 },
        { "clipper in the order", blockWith ({ { "moduleOrder", "0,7,8,1,9,2,11,10,3,5" } }), 0, false, xelo::module::defaultOrder, 0 },
        { "valid order with a space", blockWith ({ { "moduleOrder", " 4,3,10,11,2,9,1,8,7,0" } }), 0, false, { 4, 3, 10, 11, 2, 9, 1, 8, 7, 0 }, 0 },
        { "program in range", blockWith ({ { "program", "5" } }), 0, false, xelo::module::defaultOrder, 5 },
        { "program past the list", blockWith ({ { "program", "40" } }), 0, false, xelo::module::defaultOrder, 28 },
        { "negative program", blockWith ({ { "program", "-2" } }), 0, false, xelo::module::defaultOrder, 0 },
    };

    for (const auto& c : cases)
    {
        xelo::XeloMasterProcessor p;
        // Neither the default order nor one found in the table, so an order left untouched by the
        // restore would fail in every case.
        p.setModuleOrder ({ 9, 3, 10, 11, 2, 4, 1, 8, 7, 0 });
        restore (p, c.block);
        EXPECT_EQ (p.assistantTarget, c.target) << c.name;
        EXPECT_EQ (p.hasReferenceCurve, c.curve) << c.name;
        EXPECT_EQ (orderOf (p), c.order) << c.name;
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.name;
    }

    xelo::XeloMasterProcessor p;
    restore (p, blockWith ({ { "referenceCurve", curveText } }));
    // The block has a curve but no loudness for it, and -9.0 is the value used then.
    EXPECT_FLOAT_EQ (p.referenceLufs, -9.0f);
    EXPECT_FLOAT_EQ (p.referenceCurve[3], 1.5f);
}

TEST (ProcessorState, TagCaseOldBlocksAndLegacyProperties)
{
    // A lower-case root tag is accepted and saved again under the canonical one.
    {
        xelo::XeloMasterProcessor source;
        set (source, xelo::id::inputGain, 5.0f);
        auto xml = xmlOf (source);
        xml->setTagName ("xelomasterstate");
        // An attribute that is accepted on reading but must not appear in the next save.
        xml->setAttribute ("singleModule", "3");

        xelo::XeloMasterProcessor p;
        restore (p, blockFromXml (*xml));
        EXPECT_FLOAT_EQ (valueOf (p, xelo::id::inputGain), 5.0f);
        const auto saved = xmlOf (p);
        EXPECT_EQ (saved->getTagName(), "XeloMasterState");
        EXPECT_FALSE (saved->hasAttribute ("singleModule"));
    }

    // A block from a build with fewer parameters leaves the missing ones where they are.
    {
        xelo::XeloMasterProcessor source;
        auto xml = xmlOf (source);
        xml->removeChildElement (xml->getChildByAttribute ("id", xelo::id::outputGain), true);

        xelo::XeloMasterProcessor p;
        set (p, xelo::id::outputGain, -4.0f);
        // Set away from the 0.0 in the block, to show that the parameters that are present are
        // still applied when one is missing.
        set (p, xelo::id::inputGain, 3.0f);
        restore (p, blockFromXml (*xml));
        EXPECT_FLOAT_EQ (valueOf (p, xelo::id::outputGain), -4.0f);
        EXPECT_FLOAT_EQ (valueOf (p, xelo::id::inputGain), 0.0f);
        // The next save is complete again, including the parameter the block lacked.
        EXPECT_EQ (xmlOf (p)->getNumChildElements(), 177);
    }
}

TEST (ProcessorState, RestoreResetsTheHistory)
{
    xelo::XeloMasterProcessor source;
    set (source, xelo::id::inputGain, 2.0f);
    const auto block = stateOf (source);

    xelo::XeloMasterProcessor p;
    set (p, xelo::id::outputGain, -1.0f);
    // The history records on its timer, and three ticks are enough here to turn the change into
    // one undo step.
    for (int tick = 0; tick < 3; ++tick)
        p.history.timerCallback();
    ASSERT_EQ (p.history.undoList.size(), 1u);

    restore (p, block);
    // On the test's own thread the history is already empty when the restore returns, without a
    // tick.
    EXPECT_TRUE (p.history.undoList.empty());
    EXPECT_TRUE (p.history.redoList.empty());
    EXPECT_FALSE (p.history.pending);

    // From another thread the reset waits for the history's next tick.
    set (p, xelo::id::outputGain, -3.0f);
    for (int tick = 0; tick < 3; ++tick)
        p.history.timerCallback();
    ASSERT_EQ (p.history.undoList.size(), 1u);
    // Joining at once means the restore has finished before the checks, so what remains open is
    // only the reset request.
    std::thread ([&] { restore (p, block); }).join();
    EXPECT_TRUE (p.history.resetRequested.load());
    // This tick carries out the requested reset, so the lists are changed on the thread that runs
    // the timer and not on the one that restored.
    p.history.timerCallback();
    EXPECT_TRUE (p.history.undoList.empty());
}
