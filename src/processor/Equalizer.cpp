#include "processor/PluginProcessor.h"

#include <cmath>

// The equaliser: eight bands, each on the stereo signal, its mid or its side, always
// worked in mid and side (a Stereo band is the same filter on both).
namespace xelo
{
void XeloMasterProcessor::prepareEqualizer (double sampleRate)
{
    eqSampleRate = sampleRate;
    for (int b = 0; b < eqBandCount; ++b)
    {
        eqBands[b].clear();
        eqSettings[b].freq = -1.0f; // no parameter takes it, so the next update redesigns the band
        eqMovement[b].exchange (0.0f);
    }
    eqAttack = (float) std::exp (-1.0 / (0.003 * sampleRate));
    eqRelease = (float) std::exp (-1.0 / (0.12 * sampleRate));
    eqDynamicCounter = 0;
}

void XeloMasterProcessor::updateEqualizer()
{
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& p = paramRefs.eq.bands[b];
        EqBandSettings next;
        next.on = p.on.isOn();
        next.type = p.type.index();
        next.chan = p.chan.index();
        next.freq = p.freq.get();
        next.gain = p.gain.get();
        next.q = p.q.get();
        next.dyn = p.dyn.isOn();
        next.thresh = p.thresh.get();
        next.range = p.range.get();

        if (next == eqSettings[b])
            continue;
        eqSettings[b] = next;

        auto& band = eqBands[b];
        const bool dynamic = next.isDynamic();
        // A redesign starts from the dynamic gain in use, so moving a control never jumps.
        band.design (next, eqSampleRate, dynamic ? band.dynamicGain : 0.0f);
        band.designDetector (next, eqSampleRate);

        if (! dynamic)
        {
            band.envelope = 0.0f;
            band.dynamicGain = 0.0f;
            eqMovement[b].exchange (0.0f);
        }
    }
}

void XeloMasterProcessor::updateEqualizerDynamics() noexcept
{
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& settings = eqSettings[b];
        if (! settings.isDynamic())
            continue;

        auto& band = eqBands[b];
        const float g = EqBandState::dynamicChangeDb (band.envelope, settings);
        band.dynamicGain = g;
        // Small moves keep the coefficients, so the design runs only when it is heard.
        if (std::abs (g - band.appliedGain) > 0.03f)
            band.design (settings, eqSampleRate, g);

        if (std::abs (g) > std::abs (eqMovement[b].load()))
            eqMovement[b].store (g);
    }
}

void XeloMasterProcessor::processEqualizer (float* left, float* right, int n) noexcept
{
    struct Active
    {
        EqBandState* band;
        bool mid, side, twoStages, dynamic;
    };
    Active active[eqBandCount];
    int count = 0;
    bool anyDynamic = false;
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& s = eqSettings[b];
        if (! s.on)
            continue;
        active[count++] = { &eqBands[b], s.usesMid(), s.usesSide(), s.stages() == 2, s.isDynamic() };
        anyDynamic = anyDynamic || s.isDynamic();
    }

    for (int i = 0; i < n; ++i)
    {
        float m = (left[i] + right[i]) * 0.5f;
        float s = (left[i] - right[i]) * 0.5f;

        for (int k = 0; k < count; ++k)
        {
            const auto& a = active[k];
            auto& band = *a.band;
            if (a.dynamic)
            {
                float e = 0.0f;
                if (a.mid)
                    e = std::abs (band.detectors[0].process (m));
                if (a.side)
                    e = e + std::abs (band.detectors[1].process (s));
                const float coeff = e > band.envelope ? eqAttack : eqRelease;
                band.envelope = e + (band.envelope - e) * coeff;
            }
            if (a.mid)
            {
                m = band.sections[0].process (m);
                if (a.twoStages)
                    m = band.sections[1].process (m);
            }
            if (a.side)
            {
                s = band.sections[2].process (s);
                if (a.twoStages)
                    s = band.sections[3].process (s);
            }
        }

        left[i] = m + s;
        right[i] = m - s;

        if (anyDynamic && eqDynamicCounter++ == 15)
        {
            eqDynamicCounter = 0;
            updateEqualizerDynamics();
        }
    }
}
}
