#include "kit/BrennLink.h"
#include "kit/RegularFile.h"

#include <limits>

namespace qv
{
namespace
{
const char* const rootTag = "BrennLink";
const char* const memberTag = "Member";
const char* const sharedLockName = "BrennAudioLink";

// Tag names of the file compare without regard to case.
bool isTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// Only plain decimal digits with an optional minus sign: no exponents, no "inf", no trailing junk.
bool parseDecimal (const juce::String& text, juce::int64& result)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // Refuses empty text and a lone minus sign.
    if (p.isEmpty())
        return false;

    juce::int64 value = 0;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            return false;

        // Tested before the multiplication, so that value * 10 + 9 always fits. The largest number
        // accepted is 9223372036854775799; the few above it are refused rather than wrapped, and
        // negating a result can never overflow.
        if (value > (std::numeric_limits<juce::int64>::max() - 9) / 10)
            return false;

        value = value * 10 + (juce::int64) (c - '0');
    }

    result = negative ? -value : value;
    return true;
}

// A missing attribute reads as an empty string, which does not parse, so it gives the fallback
// just as bad text does.
juce::int64 readInt64 (const juce::XmlElement& element, const char* attribute, juce::int64 fallback)
{
    juce::int64 value = 0;
    return parseDecimal (element.getStringAttribute (attribute), value) ? value : fallback;
}

int readInt (const juce::XmlElement& element, const char* attribute, int fallback)
{
    // Read in 64 bits and then range checked: 4294967296 gives the fallback instead of being cut
    // down to 0.
    const auto value = readInt64 (element, attribute, fallback);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return fallback;
    return (int) value;
}

// A stamp far in the future is as stale as an old one, or a bad clock would keep an entry forever.
bool isStale (juce::int64 seen, juce::int64 now)
{
    // With now at 20000, stamps from 15000 to 25000 count as live, both ends included. A missing
    // stamp is read as 0 and is stale.
    return seen < now - BrennLink::expiryMs || seen > now + BrennLink::expiryMs;
}

int heldIndex (const juce::RangedAudioParameter& parameter)
{
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}

// Well-formed UTF-8 without zero bytes: the framework's string and parser code step over a
// sequence by its lead byte alone and would run past the end of a malformed one.
bool isCleanUtf8 (const unsigned char* p, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const unsigned c = p[i];
        if (c == 0)
            return false;

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        // The number of bytes that follow the lead byte. Only the second byte has a narrower range
        // for some leads, which shuts out overlong forms, surrogates and values above the Unicode
        // limit.
        size_t extra = 0;
        unsigned low = 0x80, high = 0xbf; // allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // size - i counts the lead byte too, so a sequence with two further bytes needs at least 3
        // left. This has to precede the loop below, which reads them without a check of its own.
        if (size - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = p[i + k];
            if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xbfu))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

// The file comes from other processes: it is read only when it is a small regular file (a
// FIFO in its place would block the open), and only without a document type, whose entities
// the parser would expand without limit.
std::unique_ptr<juce::XmlElement> readLinkFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! readRegularFile (file, BrennLink::maxFileBytes, data))
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    if (! isCleanUtf8 (bytes, data.getSize()))
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    // A processing instruction among an element's content sends the parser round in
    // circles: only the leading declaration is let through.
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    if (body.contains ("<?"))
        return {};

    auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr || ! isTag (*xml, rootTag))
        return {};

    return xml;
}
} // namespace

// The id is made anew for each instance, so two copies with the same display name stay apart in
// the file. Nothing is written yet: the first exchange comes with the first tick, and until the
// parameter pointers are set an exchange only announces the name.
BrennLink::BrennLink (const juce::String& displayName)
    : name (displayName),
      id (juce::Uuid().toString().toLowerCase().substring (0, 12))
{
    startTimer (intervalMs);
}

// Takes the own entry out of the file. If the lock is busy the entry stays behind, and the others
// drop it once it is older than expiryMs. A leaving exchange does not read through the parameter
// pointers.
BrennLink::~BrennLink()
{
    stopTimer();
    update (true);
}

void BrennLink::timerCallback()
{
    update (false);
}

// One value for the whole process, returned by reference so that it can be assigned; it affects
// all instances.
juce::File& BrennLink::fileOverride()
{
    static juce::File file;
    return file;
}

juce::String& BrennLink::lockNameOverride()
{
    static juce::String lockName;
    return lockName;
}

juce::File BrennLink::linkFile()
{
    if (fileOverride() != juce::File())
        return fileOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Torlyn Techno")
        .getChildFile ("Link.xml");
}

bool BrennLink::update (bool leaving)
{
    const auto lockName = lockNameOverride().isNotEmpty() ? lockNameOverride() : juce::String (sharedLockName);
    juce::InterProcessLock lock (lockName);

    // Runs on the message thread and at quit: a stuck peer must cost one exchange at most.
    if (! lock.enter (lockWaitMs))
        return false;

    exchange (linkFile(), leaving);
    lock.exit();
    return true;
}

void BrennLink::exchange (const juce::File& file, bool leaving)
{
    file.getParentDirectory().createDirectory();

    auto root = readLinkFile (file);
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    const auto now = juce::Time::currentTimeMillis();

    if (keyParam != nullptr && scaleParam != nullptr && ! leaving)
    {
        const auto fileStamp = readInt64 (*root, "stamp", 0);
        const auto from = root->getStringAttribute ("from");
        const int ownKey = heldIndex (*keyParam);
        const int ownScale = heldIndex (*scaleParam);
        const bool changed = ownKey != lastKey || ownScale != lastScale;

        if (linkedParam != nullptr && linkedParam->getValue() > 0.5f)
        {
            if (changed)
            {
                root->setAttribute ("key", ownKey);
                root->setAttribute ("scale", ownScale);
                root->setAttribute ("stamp", juce::String (now));
                root->setAttribute ("from", id);
                lastStamp = now;
            }
            else if (fileStamp > lastStamp && from != id && root->hasAttribute ("key")
                     && isLiveMember (*root, from, now))
            {
                setChoice (keyParam, juce::jlimit (0, 11, readInt (*root, "key", 0)));
                setChoice (scaleParam, juce::jlimit (0, 4, readInt (*root, "scale", 0)));
                lastStamp = fileStamp;
            }
        }
        else
        {
            lastStamp = juce::jmax (lastStamp, fileStamp);
        }

        // What was just taken from the file must not go back out as our own change.
        lastKey = heldIndex (*keyParam);
        lastScale = heldIndex (*scaleParam);
    }

    juce::XmlElement* own = nullptr;
    std::vector<juce::XmlElement*> expired;
    std::vector<Member> found;

    for (auto* element : root->getChildIterator())
    {
        if (! isTag (*element, memberTag))
            continue;

        if (element->getStringAttribute ("id") == id)
            own = element;
        else if (isStale (readInt64 (*element, "seen", 0), now))
            expired.push_back (element);
        else if ((int) found.size() < maxMembers)
            found.push_back ({ element->getStringAttribute ("name").substring (0, maxNameLength),
                               element->getBoolAttribute ("linked") });
    }

    for (auto* element : expired)
        root->removeChildElement (element, true);

    if (leaving)
    {
        if (own != nullptr)
            root->removeChildElement (own, true);
    }
    else
    {
        if (own == nullptr)
            own = root->createNewChildElement (memberTag);

        const bool linked = linkedParam != nullptr && linkedParam->getValue() > 0.5f;
        own->setAttribute ("id", id);
        own->setAttribute ("name", name);
        own->setAttribute ("linked", linked ? "1" : "0");
        own->setAttribute ("seen", juce::String (now));
    }

    // Writing replaces the target, which would swallow a folder, a FIFO or a device standing in
    // its place: those are not ours.
    if (isRegularFileOrMissing (file))
        root->writeTo (file);

    members = std::move (found);
    fileKey = root->hasAttribute ("key") ? readInt (*root, "key", -1) : -1;
    fileScale = root->hasAttribute ("scale") ? readInt (*root, "scale", -1) : -1;
}

// exchange() asks this before it clears out expired entries, so age is checked here as well. A key
// left behind by an instance that has gone is therefore not adopted. The first entry with the id
// decides.
bool BrennLink::isLiveMember (const juce::XmlElement& root, const juce::String& memberId, juce::int64 now)
{
    for (auto* element : root.getChildIterator())
        if (isTag (*element, memberTag) && element->getStringAttribute ("id") == memberId)
            return ! isStale (readInt64 (*element, "seen", 0), now);

    return false;
}

void BrennLink::setChoice (juce::RangedAudioParameter* parameter, int index)
{
    if (parameter == nullptr)
        return;

    const float value = parameter->convertTo0to1 ((float) index);
    // Leaves the parameter alone when it already holds the choice, so the host sees no empty
    // gesture. The tolerance absorbs float rounding and is far below the step between choices,
    // about 0.09 for twelve even ones.
    if (std::abs (value - parameter->getValue()) < 0.00001f)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

juce::String BrennLink::keyName (int k)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::isPositiveAndBelow (k, 12) ? juce::String (names[k]) : juce::String();
}

juce::String BrennLink::scaleName (int s)
{
    static const char* const names[] { "Minor", "Major", "Minor Pent", "Major Pent", "Chromatic" };
    return juce::isPositiveAndBelow (s, 5) ? juce::String (names[s]) : juce::String();
}
} // namespace qv
