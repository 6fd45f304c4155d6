#include "app/SettingsFile.h"

namespace xelo
{
namespace
{
juce::PropertiesFile::Options writtenByUsOnly()
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}

// Written to a sibling, forced to the disk, checked, then renamed over the target: a reader, a
// crash or a full disk finds the old file or the new one, never part of one.
bool replaceWhole (const juce::File& target, const void* data, size_t size)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        out.write (data, size);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // A short write reports no error of its own: only the size tells.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

SettingsFile::SettingsFile (const juce::File& location)
    : juce::PropertiesFile (location, writtenByUsOnly())
{
    removeLeftoverTemporaries (location);
}

void SettingsFile::removeLeftoverTemporaries (const juce::File& location)
{
    // The framework's temporary beside a file: its name, "_temp", a random int in hex, its extension.
    const auto stem = location.getFileNameWithoutExtension() + "_temp";
    const auto extension = location.getFileExtension();
    for (const auto& sibling : location.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*" + extension))
    {
        const auto name = sibling.getFileNameWithoutExtension();
        const auto hex = name.fromFirstOccurrenceOf (stem, false, false);
        if (name.startsWith (stem) && sibling.getFileExtension() == extension && hex.length() >= 1 && hex.length() <= 16
            && hex.containsOnly ("0123456789abcdef"))
            sibling.deleteFile();
    }
}

bool SettingsFile::writeIfNeeded()
{
    const juce::ScopedLock held (getLock());
    if (! needsToBeSaved())
        return true;

    // The framework's layout, so that either can read what the other wrote: one VALUE per key,
    // a value that is XML as a child element, any other in "val".
    juce::XmlElement document ("PROPERTIES");
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", values.getAllKeys()[i]);
        if (auto xml = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (xml.release());
        else
            element->setAttribute ("val", values.getAllValues()[i]);
    }

    juce::MemoryOutputStream text;
    document.writeTo (text, {});
    if (! replaceWhole (getFile(), text.getData(), text.getDataSize()))
        return false;

    setNeedsToBeSaved (false);
    return true;
}
} // namespace xelo
