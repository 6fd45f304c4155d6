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

void XeloMasterProcessor::updateEqualizerDynamics (int b) noexcept
{
    const auto& settings = eqSettings[b];
    auto& band = eqBands[b];
    const float g = EqBandState::dynamicChangeDb (band.envelope, settings);
    band.dynamicGain = g;
    // Small moves keep the coefficients, so the design runs only when it is heard.
    if (std::abs (g - band.appliedGain) > 0.03f)
        band.design (settings, eqSampleRate, g);

    eqMovement[b].raiseMagnitude (g);
}

namespace
{
// One section of a band (a cut has two) on the mid and the side lane, with the band's
// detectors on the two further lanes when it is dynamic; a lane the band leaves alone passes
// its input on, and its section's state is never written back.
struct EqStage
{
    EqBandState* band = nullptr;
    int index = 0; // into eqBands
    int stage = 0;
    bool mid = false, side = false, dynamic = false;
    BiquadLanes<4> lanes;

    void take() noexcept
    {
        auto& s = band->sections;
        lanes.take (s[stage], s[2 + stage], band->detectors[0], band->detectors[1]);
    }

    void takeCoefficients() noexcept
    {
        auto& s = band->sections;
        lanes.takeCoefficients (s[stage], s[2 + stage], band->detectors[0], band->detectors[1]);
    }

    void handBack() const noexcept
    {
        BiquadSection* const used[4] { mid ? &band->sections[stage] : nullptr, side ? &band->sections[2 + stage] : nullptr,
                                       dynamic && mid ? &band->detectors[0] : nullptr,
                                       dynamic && side ? &band->detectors[1] : nullptr };
        for (int i = 0; i < 4; ++i)
            if (used[i] != nullptr)
            {
                used[i]->z1 = lanes.z1[i];
                used[i]->z2 = lanes.z2[i];
            }
    }
};
}

// The bands' sections in series as a wavefront over the block: at step t the k-th section takes
// sample t - k, so none waits on the one before it, each computing what it would one sample at
// a time (the later sections go first, each taking what the one before it gave at the step
// before). A dynamic band updates its coefficients right after its detector has taken every
// 16th sample, as the counter says, which is before it takes the next one.
void XeloMasterProcessor::processEqualizer (float* left, float* right, int n) noexcept
{
    EqStage stages[2 * eqBandCount];
    int count = 0;
    bool anyDynamic = false;
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& s = eqSettings[b];
        if (! s.on)
            continue;
        for (int stage = 0; stage < s.stages(); ++stage)
        {
            auto& e = stages[count++];
            e.band = &eqBands[b];
            e.index = b;
            e.stage = stage;
            e.mid = s.usesMid();
            e.side = s.usesSide();
            e.dynamic = stage == 0 && s.isDynamic();
        }
        anyDynamic = anyDynamic || s.isDynamic();
    }

    if (count == 0)
    {
        // Encoded and decoded all the same, as the bands would have been handed mid and side.
        for (int i = 0; i < n; ++i)
        {
            const float m = (left[i] + right[i]) * 0.5f;
            const float s = (left[i] - right[i]) * 0.5f;
            left[i] = m + s;
            right[i] = m - s;
        }
        return;
    }

    // 16 minus the samples before the first dynamic update of this block.
    const int counterAtStart = eqDynamicCounter;
    const auto isUpdateSample = [&] (int i) { return anyDynamic && (counterAtStart + i) % 16 == 15; };
    if (anyDynamic)
        eqDynamicCounter = (eqDynamicCounter + n) % 16;

    auto kernel = [&]
    {
        using simd::Float2;
        using simd::Float4;
        for (int k = 0; k < count; ++k)
            stages[k].take();

        Float2 held[2 * eqBandCount] {}; // what each section gave at the step before: mid, side
        const int last = count - 1;
        for (int t = 0; t < n + last; ++t)
        {
            for (int k = std::min (t, last); k >= 0; --k)
            {
                const int i = t - k;
                if (i >= n)
                    break; // and so for every earlier section

                auto& e = stages[k];
                const Float2 x = k == 0 ? Float2 { (left[i] + right[i]) * 0.5f, (left[i] - right[i]) * 0.5f } : held[k - 1];
                const Float4 y = e.lanes.process (Float4 { x[0], x[1], x[0], x[1] });
                held[k] = Float2 { e.mid ? y[0] : x[0], e.side ? y[1] : x[1] };

                if (e.dynamic)
                {
                    auto& band = *e.band;
                    float level = 0.0f;
                    if (e.mid)
                        level = std::abs (y[2]);
                    if (e.side)
                        level = level + std::abs (y[3]);
                    const float coeff = level > band.envelope ? eqAttack : eqRelease;
                    band.envelope = level + (band.envelope - level) * coeff;

                    if (isUpdateSample (i))
                    {
                        // Only coefficients change; the running states carry on.
                        updateEqualizerDynamics (e.index);
                        e.takeCoefficients();
                    }
                }

                if (k == last)
                {
                    left[i] = held[k][0] + held[k][1];
                    right[i] = held[k][0] - held[k][1];
                }
            }
        }

        for (int k = 0; k < count; ++k)
            stages[k].handBack();
    };
    simd::run (kernel);
}
}
