#include "processor/dsp/MidSide.h"
#include "processor/PluginProcessor.h"

namespace xelo
{
void XeloMasterProcessor::setModuleOrder (const ModuleOrder& order)
{
    if (isValidModuleOrder (order))
        moduleOrder.store (packModuleOrder (order));
}

void XeloMasterProcessor::moveModule (int id, int direction)
{
    // Only the message thread writes the word, so read, change and store need no lock.
    auto order = unpackModuleOrder (moduleOrder.load());
    const auto slot = std::find (order.begin(), order.end(), id);
    if (slot == order.end())
        return;

    const auto s = (int) (slot - order.begin());
    const int t = direction < 0 ? s - 1 : s + 1;
    if (t < 0 || t >= (int) order.size())
        return;

    std::swap (order[(size_t) s], order[(size_t) t]);
    setModuleOrder (order);
}

// Modules without latency: not called at all while switched off, so their state waits.
template <typename Module>
void XeloMasterProcessor::runSkippable (Module& module, int id, float* left, float* right, int n)
{
    if (! paramRefs.power[id]->isOn())
        return;

    if (paramRefs.channel[id]->index() == 0 || n < 1)
    {
        module.process (left, right, n);
        return;
    }

    encodeMidSide (left, right, n);
    module.process (left, right, n);
    decodeMidSide (left, right, n);
}

// Modules with latency: always run, so the delay they add never changes.
template <typename Module>
void XeloMasterProcessor::runAlwaysOn (Module& module, int id, float* left, float* right, int n)
{
    const bool on = paramRefs.power[id]->isOn();

    // The choice is read once, so the form the module is told matches what it gets.
    const bool midSide = paramRefs.channel[id]->index() != 0;
    module.setSignalForm (midSide);

    if (! midSide)
    {
        module.process (left, right, n, on);
        return;
    }

    if (n >= 1)
        encodeMidSide (left, right, n);
    module.process (left, right, n, on);
    if (n >= 1)
        decodeMidSide (left, right, n);
}

void XeloMasterProcessor::runModule (int id, float* left, float* right, int n)
{
    switch (id)
    {
        case module::equalizer:
            if (n >= 1 && paramRefs.power[module::equalizer]->isOn())
                processEqualizer (left, right, n);
            break;
        case module::lowEnd:    runSkippable (lowEnd, id, left, right, n); break;
        case module::dynamics:  runSkippable (multibandDynamics, id, left, right, n); break;
        case module::exciter:   runAlwaysOn (exciter, id, left, right, n); break;
        case module::imager:
            if (n >= 1 && paramRefs.power[module::imager]->isOn())
                processImager (left, right, n);
            break;
        case module::clipper:   runAlwaysOn (clipper, id, left, right, n); break;
        case module::maximizer: maximizer.process (left, right, n, paramRefs.power[module::maximizer]->isOn()); break;
        case module::matchEq:
        {
            // Skipped while off; back on, it must not replay the filter states it stopped with.
            if (! paramRefs.power[module::matchEq]->isOn())
            {
                matchEq.rest();
                break;
            }
            const bool midSide = paramRefs.channel[module::matchEq]->index() != 0 && n >= 1;
            if (midSide)
                encodeMidSide (left, right, n);
            matchEq.process (left, right, n);
            if (midSide)
                decodeMidSide (left, right, n);
            break;
        }
        case module::resonance:   runAlwaysOn (resonance, id, left, right, n); break;
        case module::transients:  runSkippable (transients, id, left, right, n); break;
        case module::tape:        runAlwaysOn (tape, id, left, right, n); break;
        case module::vintageComp: runSkippable (vintageComp, id, left, right, n); break;
        default: break;
    }
}
}
