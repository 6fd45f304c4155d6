/*
 * Reads the file into memory under the state block size limit, then offers the bytes to the
 * processor; either refusal becomes a message for the user.
 */
#include "app/StateFile.h"

#include "kit/RegularFile.h"
#include "processor/state/StateBlock.h"

namespace xelo
{
juce::String loadStateFile (XeloMasterProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! qv::readRegularFile (file, state::maxBlockBytes, data))
        return TRANS ("Couldn't read from the specified file!");

    if (! processor.restoreState (data.getData(), (int) data.getSize()))
        return TRANS ("That file is not a saved state of this app.");

    return {};
}
} // namespace xelo
