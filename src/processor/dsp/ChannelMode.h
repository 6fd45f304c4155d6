#pragma once

namespace xelo
{
// A channel choice is 0 Stereo, 1 Mid or 2 Side. A module works on two paths, the first the left
// channel or the mid, the second the right channel or the side: Mid leaves the second path as it
// came, Side the first.
inline bool processesFirstPath (int channelMode) noexcept { return channelMode != 2; }
inline bool processesSecondPath (int channelMode) noexcept { return channelMode != 1; }

// Sets a module's processFirst and processSecond from its channel choice.
template <typename Module>
void applyChannelMode (Module& module, int channelMode) noexcept
{
    module.processFirst = processesFirstPath (channelMode);
    module.processSecond = processesSecondPath (channelMode);
}
}
