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
    if (t < 0 || t > 9)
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
        case 0: // Equalizer
            if (n >= 1 && paramRefs.power[0]->isOn())
                processEqualizer (left, right, n);
            break;
        case 1:  runSkippable (lowEnd, id, left, right, n); break;
        case 2:  runSkippable (multibandDynamics, id, left, right, n); break;
        case 3:  runAlwaysOn (exciter, id, left, right, n); break;
        case 4: // Imager
            if (n >= 1 && paramRefs.power[4]->isOn())
                processImager (left, right, n);
            break;
        case 5:  runAlwaysOn (clipper, id, left, right, n); break;
        case 6: // Maximizer
            maximizer.process (left, right, n, paramRefs.power[6]->isOn());
            break;
        case 7: // Match EQ
        {
            // Skipped while off; back on, it must not replay the filter states it stopped with.
            if (! paramRefs.power[7]->isOn())
            {
                matchEq.rest();
                break;
            }
            const bool midSide = paramRefs.channel[7]->index() != 0 && n >= 1;
            if (midSide)
                encodeMidSide (left, right, n);
            matchEq.process (left, right, n);
            if (midSide)
                decodeMidSide (left, right, n);
            break;
        }
        case 8:  runAlwaysOn (resonance, id, left, right, n); break;
        case 9:  runSkippable (transients, id, left, right, n); break;
        case 10: runAlwaysOn (tape, id, left, right, n); break;
        case 11: runSkippable (vintageComp, id, left, right, n); break;
        default: break;
    }
}
}
