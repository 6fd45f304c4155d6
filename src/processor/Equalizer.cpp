#include "processor/dsp/BiquadLanes.h"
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
        eqMovement[b].reset();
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
            eqMovement[b].reset();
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

        eqMovement[b].raiseMagnitude (g);
    }
}

void XeloMasterProcessor::processEqualizer (float* left, float* right, int n) noexcept
{
    struct Active
    {
        EqBandState* band;
        bool mid, side, twoStages, dynamic;
        // A band on both mid and side runs them side by side: stages and detectors in pairs.
        bool paired;
        BiquadPair stages[2], detectors;

        void take() noexcept
        {
            stages[0].take (band->sections[0], band->sections[2]);
            stages[1].take (band->sections[1], band->sections[3]);
            detectors.take (band->detectors[0], band->detectors[1]);
        }

        void handBack() const noexcept
        {
            stages[0].handBack (band->sections[0], band->sections[2]);
            stages[1].handBack (band->sections[1], band->sections[3]);
            detectors.handBack (band->detectors[0], band->detectors[1]);
        }
    };
    Active active[eqBandCount];
    int count = 0;
    bool anyDynamic = false;
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& s = eqSettings[b];
        if (! s.on)
            continue;
        auto& a = active[count++];
        a.band = &eqBands[b];
        a.mid = s.usesMid();
        a.side = s.usesSide();
        a.twoStages = s.stages() == 2;
        a.dynamic = s.isDynamic();
        a.paired = a.mid && a.side;
        if (a.paired)
            a.take();
        anyDynamic = anyDynamic || s.isDynamic();
    }

    for (int i = 0; i < n; ++i)
    {
        float m = (left[i] + right[i]) * 0.5f;
        float s = (left[i] - right[i]) * 0.5f;

        for (int k = 0; k < count; ++k)
        {
            auto& a = active[k];
            auto& band = *a.band;
            if (a.paired)
            {
                const simd::Float2 x { m, s };
                if (a.dynamic)
                {
                    const auto d = a.detectors.process (x);
                    const float e = std::abs (d[0]) + std::abs (d[1]);
                    const float coeff = e > band.envelope ? eqAttack : eqRelease;
                    band.envelope = e + (band.envelope - e) * coeff;
                }
                auto y = a.stages[0].process (x);
                if (a.twoStages)
                    y = a.stages[1].process (y);
                m = y[0];
                s = y[1];
                continue;
            }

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
            // A redesign changed only coefficients; the paired states run on.
            for (int k = 0; k < count; ++k)
                if (active[k].paired)
                {
                    auto& a = active[k];
                    a.stages[0].takeCoefficients (a.band->sections[0], a.band->sections[2]);
                    a.stages[1].takeCoefficients (a.band->sections[1], a.band->sections[3]);
                }
        }
    }

    for (int k = 0; k < count; ++k)
        if (active[k].paired)
            active[k].handBack();
}
}
