#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace xelo
{
// The shell's settings file: the framework's properties file and its layout, but written only
// by writeIfNeeded, which replaces the file whole or leaves it as it was. The framework's own
// save is switched off: it renames a file that a short write (a full disk) left cut off into
// place, and every setting would be lost at the next start.
class SettingsFile : public juce::PropertiesFile
{
public:
    explicit SettingsFile (const juce::File& location);

    // Writes pending changes. False when the file could not be replaced whole: the last whole
    // file stays, and the changes stay pending for the next call.
    bool writeIfNeeded();

    // A write cut short by a kill leaves its temporary beside the file for good: the ones
    // found when the settings are opened are removed.
    static void removeLeftoverTemporaries (const juce::File& location);

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace xelo
