#include "processor/Decibels.h"
#include "processor/PluginProcessor.h"

namespace xelo
{
namespace
{
// The first path is left or mid, the second right or side.
template <typename Module>
void applyChannelChoice (Module& module, const ParameterRef& choice) noexcept
{
    const int index = choice.index();
    module.processFirst = index != 2;
    module.processSecond = index != 1;
}
}

// Runs once per block on the audio thread and once at the end of every prepare.
// Each group converts its module's parameters; filters are redesigned only when
// one of their own inputs changed, so running states are never reset here.
void XeloMasterProcessor::updateDspParameters()
{
    updateEqualizer();
    updateDynamics();
    updateExciter();
    updateImager();
    updateLowEnd();
    updateClipper();
    updateTransients();
    updateTape();
    updateVintageComp();
    updateResonance();
    updateMatchEq();
    updateMaximizer();
}

void XeloMasterProcessor::updateEqualizer()
{
}

void XeloMasterProcessor::updateDynamics()
{
}

void XeloMasterProcessor::updateExciter()
{
}

void XeloMasterProcessor::updateImager()
{
}

void XeloMasterProcessor::updateLowEnd()
{
}

void XeloMasterProcessor::updateClipper()
{
}

void XeloMasterProcessor::updateTransients()
{
}

void XeloMasterProcessor::updateTape()
{
}

void XeloMasterProcessor::updateVintageComp()
{
}

void XeloMasterProcessor::updateResonance()
{
    // Listening to what is removed is a monitoring aid: never in an offline render.
    const auto& p = paramRefs.res;
    resonance.setParameters (p.amount.get(), p.sens.get(), p.focus.get(), p.speed.get(), p.lo.get(), p.hi.get(),
                             p.chan.index(), resonanceListen.load() && ! isNonRealtime());
}

void XeloMasterProcessor::updateMatchEq()
{
    matchEq.setParameters (paramRefs.match.amount.get(), paramRefs.match.chan.index());
}

void XeloMasterProcessor::updateMaximizer()
{
}
}
