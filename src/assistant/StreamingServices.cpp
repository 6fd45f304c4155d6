/*
 * Builds the table on the first call and returns the same vector by reference afterwards, so
 * references to its rows stay valid.
 */
#include "processor/PluginProcessor.h"

namespace xelo
{
const std::vector<XeloMasterProcessor::StreamingService>& XeloMasterProcessor::streamingServices()
{
    static const std::vector<StreamingService> services {
        { "Spotify", -14.0f, true },       { "Apple Music", -16.0f, true },   { "YouTube", -14.0f, false },
        { "Tidal", -14.0f, false },        { "Amazon Music", -14.0f, false }, { "Deezer", -15.0f, false },
    };
    return services;
}
}
