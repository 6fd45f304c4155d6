#pragma once

#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

// Settings that make each module of the chain work on the signal, shared by the tests and the
// benchmarks (so it uses no test framework).
namespace xelo::test
{
struct ModuleSettings
{
    const char* name;
    std::vector<std::pair<juce::String, float>> values; // the power switch first
};

inline std::vector<ModuleSettings> everyModuleSettings()
{
    std::vector<std::pair<juce::String, float>> equaliser { { "eq_on", 1.0f } };
    for (int band = 1; band <= 8; ++band)
    {
        const juce::String prefix = "eq" + juce::String (band) + "_";
        equaliser.push_back ({ prefix + "on", 1.0f });
        equaliser.push_back ({ prefix + "gain", band % 2 == 0 ? 3.0f : -3.0f });
        equaliser.push_back ({ prefix + "dyn", band % 3 == 0 ? 1.0f : 0.0f });
    }

    return {
        { "Equalizer", equaliser },
        { "Match EQ", { { "match_on", 1.0f } } },
        { "Resonance", { { "res_on", 1.0f }, { "res_amount", 80.0f } } },
        { "Low End", { { "le_on", 1.0f }, { "le_punch", 40.0f }, { "le_sustain", -20.0f }, { "le_sub", 2.0f }, { "le_harm", 30.0f } } },
        { "Transients", { { "tr_on", 1.0f }, { "tr1_attack", 50.0f }, { "tr2_sustain", -30.0f }, { "tr3_attack", -20.0f } } },
        { "Dynamics", { { "dyn_on", 1.0f }, { "dyn1_thresh", -30.0f }, { "dyn2_thresh", -30.0f }, { "dyn3_thresh", -30.0f } } },
        { "Vintage Comp", { { "vc_on", 1.0f }, { "vc_thresh", -30.0f } } },
        { "Tape", { { "tape_on", 1.0f }, { "tape_drive", 60.0f } } },
        { "Exciter", { { "exc_on", 1.0f }, { "exc1_amount", 30.0f }, { "exc2_amount", 30.0f }, { "exc3_amount", 30.0f } } },
        { "Imager", { { "img_on", 1.0f }, { "img1_width", -50.0f }, { "img3_width", 40.0f }, { "img_mono_on", 1.0f } } },
        { "Clipper", { { "clip_on", 1.0f }, { "clip_drive", 3.0f }, { "clip_ceiling", -1.0f } } },
        { "Maximizer", { { "max_on", 1.0f }, { "max_threshold", -6.0f }, { "max_truepeak", 1.0f } } },
    };
}

inline const char* const modulePowerSwitches[] = { "eq_on", "le_on", "dyn_on", "exc_on", "img_on", "clip_on", "max_on",
                                                   "match_on", "res_on", "tr_on", "tape_on", "vc_on" };

// Sets a parameter in real units the way a host would; false when there is no such parameter.
inline bool setRealValue (XeloMasterProcessor& processor, const juce::String& identifier, float value)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

// Gains for the Match EQ's fifteen bells, so that switched on it has work to do.
inline void handOverMatchCurve (XeloMasterProcessor& processor)
{
    std::array<float, MatchEq::numSections> curve {};
    for (int k = 0; k < MatchEq::numSections; ++k)
        curve[(size_t) k] = 2.0f * std::sin (0.7f * (float) k);
    processor.matchEq.handOver (curve);
}

// Switches one module on with its settings; false when one of them is unknown.
inline bool switchModuleOn (XeloMasterProcessor& processor, const ModuleSettings& module)
{
    bool found = true;
    for (const auto& [identifier, value] : module.values)
        found = setRealValue (processor, identifier, value) && found;
    if (juce::String (module.name) == "Match EQ")
        handOverMatchCurve (processor);
    return found;
}

inline bool switchEveryModuleOff (XeloMasterProcessor& processor)
{
    bool found = true;
    for (const char* power : modulePowerSwitches)
        found = setRealValue (processor, power, 0.0f) && found;
    return found;
}
}
