#include "processor/dsp/BiquadLanes.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <type_traits>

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
// One section of a band (a cut has two) on the mid and the side signal.
struct EqUnit
{
    EqBandState* band = nullptr;
    int index = 0; // into eqBands
    int stage = 0;
    bool mid = false, side = false, dynamic = false;

    BiquadSection& midSection() const noexcept { return band->sections[stage]; }
    BiquadSection& sideSection() const noexcept { return band->sections[2 + stage]; }
};

// Four lanes in one vector: two units after one another (the second one sample behind), or a
// dynamic unit beside its band's two detectors, or a unit alone. A lane whose unit leaves its
// signal alone passes its input on, and only the lanes in use hand their state back.
struct EqGroup
{
    const EqUnit* units[2] {};
    int first = 0;     // chain position of the first unit
    bool pair = false; // the second two lanes are the next unit
    BiquadLanes<4> lanes;
    simd::Int4 keep {}; // lanes whose section's output goes on

    void sectionsOfLanes (BiquadSection* (&s)[4]) const noexcept
    {
        const EqUnit& a = *units[0];
        s[0] = &a.midSection();
        s[1] = &a.sideSection();
        s[2] = pair ? &units[1]->midSection() : &a.band->detectors[0];
        s[3] = pair ? &units[1]->sideSection() : &a.band->detectors[1];
    }

    void take() noexcept
    {
        BiquadSection* s[4];
        sectionsOfLanes (s);
        lanes.take (*s[0], *s[1], *s[2], *s[3]);
        const EqUnit& a = *units[0];
        const EqUnit* b = pair ? units[1] : nullptr;
        keep = simd::Int4 { a.mid ? -1 : 0, a.side ? -1 : 0, (b != nullptr && b->mid) ? -1 : 0, (b != nullptr && b->side) ? -1 : 0 };
    }

    void takeCoefficients() noexcept
    {
        BiquadSection* s[4];
        sectionsOfLanes (s);
        lanes.takeCoefficients (*s[0], *s[1], *s[2], *s[3]);
    }

    void handBack() const noexcept
    {
        BiquadSection* s[4];
        sectionsOfLanes (s);
        const EqUnit& a = *units[0];
        const bool used[4] { a.mid, a.side, pair ? units[1]->mid : a.dynamic && a.mid, pair ? units[1]->side : a.dynamic && a.side };
        for (int i = 0; i < 4; ++i)
            if (used[i])
            {
                s[i]->z1 = lanes.z1[i];
                s[i]->z2 = lanes.z2[i];
            }
    }
};
}

// The bands' sections in series as a wavefront over the block: at step t the k-th section takes
// sample t - k, so none waits on the one before it, each computing what it would one sample at
// a time (the later sections go first, each taking what the one before it gave at the step
// before), two sections or a dynamic section and its detectors to a vector. A dynamic band
// updates its coefficients right after its detectors have taken every 16th sample, as the
// counter says, which is before its section takes the next one.
void XeloMasterProcessor::processEqualizer (float* left, float* right, int n) noexcept
{
    EqUnit units[2 * eqBandCount];
    int count = 0;
    bool anyDynamic = false;
    for (int b = 0; b < eqBandCount; ++b)
    {
        const auto& s = eqSettings[b];
        if (! s.on)
            continue;
        for (int stage = 0; stage < s.stages(); ++stage)
            units[count++] = EqUnit { &eqBands[b], b, stage, s.usesMid(), s.usesSide(), stage == 0 && s.isDynamic() };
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

    EqGroup groups[2 * eqBandCount];
    int groupCount = 0;
    for (int u = 0; u < count;)
    {
        auto& g = groups[groupCount++];
        g.first = u;
        g.units[0] = &units[u];
        g.pair = ! units[u].dynamic && u + 1 < count && ! units[u + 1].dynamic;
        if (g.pair)
            g.units[1] = &units[u + 1];
        u += g.pair ? 2 : 1;
    }

    // 16 minus the samples before the first dynamic update of this block.
    const int counterAtStart = eqDynamicCounter;
    if (anyDynamic)
        eqDynamicCounter = (eqDynamicCounter + n) % 16;

    auto kernel = [&]
    {
        using simd::Float2;
        using simd::Float4;
        for (int g = 0; g < groupCount; ++g)
            groups[g].take();

        Float2 held[2 * eqBandCount] {}; // what each unit gave at the step before: mid, side
        const int last = count - 1;

        // Edge steps, while the wavefront fills or drains, check which units have a sample;
        // the steps between, where all have, leave the checks out.
        const auto step = [&] (int t, auto edge)
        {
            for (int k = groupCount - 1; k >= 0; --k)
            {
                auto& g = groups[k];
                const int i = t - g.first; // the first unit's sample
                bool firstValid = true, secondValid = true;
                if constexpr (decltype (edge)::value)
                {
                    firstValid = i >= 0 && i < n;
                    secondValid = g.pair ? i >= 1 && i <= n : firstValid;
                    if (! firstValid && ! secondValid)
                        continue;
                }

                const Float2 x = g.first == 0 ? (firstValid ? Float2 { (left[i] + right[i]) * 0.5f, (left[i] - right[i]) * 0.5f } : Float2 {})
                                              : held[g.first - 1];
                const Float2 xSecond = g.pair ? held[g.first] : x;
                const Float4 in { x[0], x[1], xSecond[0], xSecond[1] };

                Float4 y;
                if constexpr (decltype (edge)::value)
                {
                    const auto z1 = g.lanes.z1, z2 = g.lanes.z2;
                    y = g.lanes.process (in);
                    if (! (firstValid && secondValid))
                    {
                        // A unit without a sample keeps its state.
                        const simd::Int64x4 valid { firstValid ? -1 : 0, firstValid ? -1 : 0, secondValid ? -1 : 0, secondValid ? -1 : 0 };
                        g.lanes.z1 = valid ? g.lanes.z1 : z1;
                        g.lanes.z2 = valid ? g.lanes.z2 : z2;
                    }
                }
                else
                {
                    y = g.lanes.process (in);
                }
                const Float4 out = g.keep ? y : in;

                if (firstValid)
                {
                    held[g.first] = Float2 { out[0], out[1] };
                    const EqUnit& unit = *g.units[0];
                    if (unit.dynamic)
                    {
                        auto& band = *unit.band;
                        float level = 0.0f;
                        if (unit.mid)
                            level = std::abs (y[2]);
                        if (unit.side)
                            level = level + std::abs (y[3]);
                        const float coeff = level > band.envelope ? eqAttack : eqRelease;
                        band.envelope = level + (band.envelope - level) * coeff;

                        if ((counterAtStart + i) % 16 == 15)
                        {
                            // Only coefficients change; the running states carry on.
                            updateEqualizerDynamics (unit.index);
                            g.takeCoefficients();
                        }
                    }
                }
                if (g.pair && secondValid)
                    held[g.first + 1] = Float2 { out[2], out[3] };
            }

            const int j = t - last;
            if (j >= 0 && j < n)
            {
                left[j] = held[last][0] + held[last][1];
                right[j] = held[last][0] - held[last][1];
            }
        };

        int t = 0;
        for (; t < std::min (last, n); ++t)
            step (t, std::true_type {});
        for (; t < n; ++t)
            step (t, std::false_type {});
        for (; t < n + last; ++t)
            step (t, std::true_type {});

        for (int g = 0; g < groupCount; ++g)
            groups[g].handBack();
    };
    simd::run (kernel);
}
}
