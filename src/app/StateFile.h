#pragma once

#include "processor/PluginProcessor.h"

namespace xelo
{
// A state file the user named, on the command line or in the Options menu: read only when it
// is a regular file no larger than a state block can be, opened without waiting, and applied
// only when it holds a state. Returns an empty text when it was loaded, else what to tell the
// user; on failure the processor is left as it was.
juce::String loadStateFile (XeloMasterProcessor& processor, const juce::File& file);
} // namespace xelo
