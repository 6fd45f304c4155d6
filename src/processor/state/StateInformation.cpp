/*
 * Saves the session as a binary block of XML and restores it. The parameters are child elements of
 * the root, and everything else, such as the reference curve, module order and match levels, is a
 * property on the root. restoreState parses the block, gathers checked values in locals, and only
 * then writes the members and replaces the parameter tree. Work that has to wait is left to the
 * asynchronous update it triggers at the end.
 */
#include "processor/PluginProcessor.h"

#include "assistant/TechnoProfiles.h"
#include "params/ParameterIds.h"
#include "params/Presets.h"
#include "processor/state/StateBlock.h"

#include <map>

namespace xelo
{
namespace
{
// These strings are the saved format: after renaming one, blocks saved earlier no longer yield
// that value.
const juce::Identifier stateType { "XeloMasterState" };
// This and the next two are the names AudioProcessorValueTreeState uses for its own parameter
// children, so replaceState can match them.
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

const juce::Identifier assistantTargetProperty { "assistantTarget" };
const juce::Identifier programProperty { "program" };
const juce::Identifier referenceCurveProperty { "referenceCurve" };
const juce::Identifier referenceLufsProperty { "referenceLufs" };
const juce::Identifier moduleOrderProperty { "moduleOrder" };
// getStateInformation does not write this one; restoreState only strips it from a block that
// carries it.
const juce::Identifier singleModuleProperty { "singleModule" };
const juce::Identifier matchReferenceProperty { "matchReference" };
const juce::Identifier matchSourceProperty { "matchSource" };
const juce::Identifier referenceFileProperty { "referenceFile" };

std::array<float, 30> toArray (const float (&levels)[30])
{
    std::array<float, 30> a {};
    std::copy (std::begin (levels), std::end (levels), a.begin());
    return a;
}

// The parameter elements of a restored block, one per parameter in layout order, each made
// safe: a parameter that the block lacks, or whose value is not a finite number, keeps its
// current value; the rest is held to the parameter's range.
juce::ValueTree sanitisedTree (const juce::XmlElement& root, juce::AudioProcessor& processor)
{
    juce::ValueTree tree (stateType);
    for (int i = 0; i < root.getNumAttributes(); ++i)
        tree.setProperty (root.getAttributeName (i), root.getAttributeValue (i), nullptr);

    std::map<juce::String, const juce::XmlElement*> stored;
    // If an id occurs twice, the later element wins.
    for (const auto* element : root.getChildWithTagNameIterator (paramType.toString()))
        stored[element->getStringAttribute (idProperty)] = element;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        // getValue is normalised to 0 to 1 while the block holds real units, so the fallback is
        // converted first.
        float value = ranged->convertFrom0to1 (ranged->getValue());
        const auto found = stored.find (ranged->paramID);
        float storedValue = 0.0f;
        // For a range of 0 to 100 a stored 250 becomes 100, while "nan" is refused and the current
        // value stays.
        if (found != stored.end() && state::parseFiniteNumber (found->second->getStringAttribute (valueProperty), storedValue))
            value = juce::jlimit (ranged->getNormalisableRange().start, ranged->getNormalisableRange().end, storedValue);

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty, value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}
} // namespace

void XeloMasterProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy, so the properties added below do not end up in the live parameter tree.
    auto tree = parameters.copyState();

    tree.setProperty (assistantTargetProperty, assistantTarget, nullptr);
    tree.setProperty (programProperty, currentProgram, nullptr);

    if (hasReferenceCurve)
    {
        juce::StringArray pieces;
        // Only two decimals survive a save: -12.346 comes back as -12.35.
        for (const float level : referenceCurve)
            pieces.add (juce::String (level, 2));
        tree.setProperty (referenceCurveProperty, pieces.joinIntoString (","), nullptr);
        tree.setProperty (referenceLufsProperty, (double) referenceLufs, nullptr);
    }

    juce::StringArray order;
    // The whole order is packed into one atomic value, so a single load cannot mix two orders.
    for (const int moduleId : unpackModuleOrder (moduleOrder.load()))
        order.add (juce::String (moduleId));
    tree.setProperty (moduleOrderProperty, order.joinIntoString (","), nullptr);

    // A property that is not written is itself information: on restore its absence turns the
    // matching flag off.
    if (hasMatchReference)
        tree.setProperty (matchReferenceProperty, state::levelsToString (toArray (matchReference)), nullptr);
    if (hasMatchSource)
        tree.setProperty (matchSourceProperty, state::levelsToString (toArray (matchSource)), nullptr);

    if (referencePath.isNotEmpty())
        tree.setProperty (referenceFileProperty, referencePath, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void XeloMasterProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The host's callback returns nothing, so the result is dropped; a refused block leaves the
    // session as it was.
    restoreState (data, sizeInBytes);
}

bool XeloMasterProcessor::restoreState (const void* data, int sizeInBytes)
{
    // Everything is read and checked before anything changes: a block is applied whole or not at all.
    const auto xml = state::parseBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return false;

    // Has to run before replaceState, since parameters that the block lacks take their present
    // values.
    auto tree = sanitisedTree (*xml, *this);

    const int presetCount = (int) getFactoryPresets().size();
    // A missing number counts as 0. With 12 presets a stored 40 becomes 11; the list must not be
    // empty, or the upper limit would fall below the lower.
    const int program = juce::jlimit (0, presetCount - 1, xml->getIntAttribute (programProperty, 0));

    bool curveAccepted = false;
    float curve[10] {};
    // Stands when the curve is readable but its loudness is missing or not a finite number.
    float curveLufs = -9.0f;
    {
        juce::StringArray pieces;
        const auto text = xml->getStringAttribute (referenceCurveProperty);
        if (text.isNotEmpty())
            pieces.addTokens (text, ",", {});

        if (pieces.size() == 10)
        {
            curveAccepted = true;
            // Stops at the first unreadable piece. The curve may then be half filled, which does
            // no harm because it is copied only when accepted.
            for (int i = 0; i < 10 && curveAccepted; ++i)
                curveAccepted = state::parseFiniteNumber (pieces[i], curve[i]);

            float lufs = 0.0f;
            if (curveAccepted && state::parseFiniteNumber (xml->getStringAttribute (referenceLufsProperty), lufs))
                curveLufs = lufs;
        }
    }

    const int profileCount = (int) getTechnoProfiles().size();
    // The index just past the last profile is allowed only together with an accepted curve. With 5
    // profiles, a stored 5 stays 5 if the curve was read and becomes 4 if not.
    const int target = juce::jlimit (0, curveAccepted ? profileCount : profileCount - 1,
                                     xml->getIntAttribute (assistantTargetProperty, 0));

    ModuleOrder order = module::defaultOrder;
    {
        juce::StringArray pieces;
        const auto text = xml->getStringAttribute (moduleOrderProperty);
        if (text.isNotEmpty())
            pieces.addTokens (text, ",", {});
        // Any other count keeps the default order.
        if (pieces.size() == 10)
            for (int k = 0; k < 10; ++k)
                order[(size_t) k] = pieces[k].getIntValue();
    }

    // Working copies: the members stay untouched until both texts have been read.
    auto reference = toArray (matchReference);
    auto source = toArray (matchSource);
    const bool referenceLevels = state::levelsFromString (xml->getStringAttribute (matchReferenceProperty), reference);
    const bool sourceLevels = state::levelsFromString (xml->getStringAttribute (matchSourceProperty), source);

    // Commit.
    currentProgram = program;

    // Without an accepted curve the old numbers stay in the array, but with the flag off a save
    // leaves them out.
    hasReferenceCurve = curveAccepted;
    if (curveAccepted)
    {
        std::copy (std::begin (curve), std::end (curve), std::begin (referenceCurve));
        referenceLufs = curveLufs;
    }
    assistantTarget = target;

    // Puts the default in place first, so anything setModuleOrder leaves alone comes from the
    // default and not from the previous session's order.
    moduleOrder.store (packModuleOrder (module::defaultOrder));
    setModuleOrder (order);

    hasMatchReference = referenceLevels;
    if (referenceLevels)
        std::copy (reference.begin(), reference.end(), std::begin (matchReference));
    hasMatchSource = sourceLevels;
    if (sourceLevels)
        std::copy (source.begin(), source.end(), std::begin (matchSource));

    // Only remembered: the asynchronous update opens it once the path passes its checks, and a
    // save writes the path of the reference that is loaded, not this one.
    pendingReferencePath = xml->getStringAttribute (referenceFileProperty);

    // The members hold these values now. Left in the tree, they would return with copyState, and a
    // match reference cleared later would still be saved, since getStateInformation writes that
    // property only when there is one. The program and the assistant target may stay because each
    // save overwrites them.
    for (const auto& property : { referenceCurveProperty, referenceLufsProperty, moduleOrderProperty, singleModuleProperty,
                                  matchReferenceProperty, matchSourceProperty, referenceFileProperty })
        tree.removeProperty (property, nullptr);

    parameters.replaceState (tree);

    // handleAsyncUpdate runs later on the message thread, so the pending path and the other
    // members must be set before this.
    triggerAsyncUpdate();

    // A restored session is a new starting point: nothing before it can be undone into.
    history.requestReset();
    // Also true when optional parts such as the curve or the match levels were unreadable and
    // dropped; false means that nothing changed.
    return true;
}
}
