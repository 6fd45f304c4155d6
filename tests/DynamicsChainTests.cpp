/*
 * Drives a whole master processor to check how its low end, multiband, transient and vintage
 * compressor modules take settings, design filters and treat channels. Parameter values are
 * expected in the module fields once prepareToPlay has run, so the tests set parameters first and
 * prepare afterwards. Two tests then read those fields directly, while the last pushes noise
 * through one module at a time with runModule.
 */
#include "ProcessorTestSupport.h"

#include "DynamicsSignals.h"

using xelo::XeloMasterProcessor;
using xelo::test::noise;
using xelo::test::setParameter;

TEST (DynamicsChain, ParameterUpdateWritesEverySettingIntoItsModule)
{
    XeloMasterProcessor processor;
    // Values are in the parameters' own units, while the modules hold converted ones: a percentage
    // becomes a fraction, so 40 is expected as 0.4, and a gain in dB becomes a factor.
    const std::pair<const char*, float> values[] = {
        { "le_punch", 40.0f },     { "le_sustain", -30.0f }, { "le_harm", 20.0f },     { "le_chan", 1.0f },
        { "dyn_knee", 3.0f },      { "dyn_mix", 60.0f },     { "dyn2_thresh", -25.0f }, { "dyn2_ratio", 3.0f },
        { "dyn3_gain", 2.0f },     { "dyn_chan", 2.0f },     { "tr2_attack", 50.0f },  { "tr3_sustain", -70.0f },
        { "tr_chan", 2.0f },       { "vc_mode", 1.0f },      { "vc_thresh", -30.0f },  { "vc_ratio", 4.0f },
        { "vc_attack", 2.0f },     { "vc_makeup", 6.0f },    { "vc_mix", 50.0f },      { "vc_chan", 1.0f },
    };
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
    processor.prepareToPlay (48000.0, 512);

    EXPECT_NEAR (processor.lowEnd.punch, 0.4f, 1.0e-4f);
    EXPECT_NEAR (processor.lowEnd.sustain, -0.3f, 1.0e-4f);
    EXPECT_NEAR (processor.lowEnd.harmonics, 0.2f, 1.0e-4f);
    EXPECT_TRUE (processor.lowEnd.processFirst);
    EXPECT_FALSE (processor.lowEnd.processSecond);

    const auto& dyn = processor.multibandDynamics;
    EXPECT_NEAR (dyn.kneeDb, 3.0f, 1.0e-4f);
    EXPECT_NEAR (dyn.mix, 0.6f, 1.0e-4f);
    EXPECT_NEAR (dyn.bands[1].thresholdDb, -25.0f, 1.0e-3f);
    EXPECT_NEAR (dyn.bands[1].ratio, 3.0f, 1.0e-3f);
    // Band indices count from 0 and the ids from 1, so dyn3_gain lands in index 2. Its 2 dB is
    // 10^(2/20) = 10^0.1, about 1.259.
    EXPECT_NEAR (dyn.makeupFactors[2], std::pow (10.0f, 0.1f), 1.0e-4f);
    EXPECT_FALSE (dyn.processFirst);
    EXPECT_TRUE (dyn.processSecond);
    EXPECT_FLOAT_EQ (dyn.crossover.lowerEdge, processor.parameters.getRawParameterValue ("dyn_xover1")->load());

    EXPECT_NEAR (processor.transients.attackAmount[1], 0.5f, 1.0e-4f);
    EXPECT_NEAR (processor.transients.sustainAmount[2], -0.7f, 1.0e-4f);
    EXPECT_FALSE (processor.transients.processFirst);

    const auto& vc = processor.vintageComp;
    EXPECT_EQ (vc.model, xelo::VintageComp::opto);
    EXPECT_FLOAT_EQ (vc.kneeDb, 12.0f);
    EXPECT_NEAR (vc.thresholdDb, -30.0f, 1.0e-3f);
    EXPECT_NEAR (vc.ratio, 4.0f, 1.0e-3f);
    // The 2 ms set above is raised to 8 ms for this model: 0.008 * 48000 = 384 samples, so the
    // coefficient is exp(-1/384), about 0.9974, where 2 ms would give about 0.9896.
    EXPECT_FLOAT_EQ (vc.attack, (float) std::exp (-1.0 / (0.008 * 48000.0))) << "the optical attack floor";
    EXPECT_NEAR (vc.makeup, std::pow (10.0f, 0.3f), 1.0e-3f);
    EXPECT_NEAR (vc.mix, 0.5f, 1.0e-4f);
    EXPECT_TRUE (vc.processFirst);
    EXPECT_FALSE (vc.processSecond);
}

// The second prepare must replace what the first designed, since coefficients made for 44100 Hz
// put their corner frequencies elsewhere at 96000 Hz. No block is processed here, so the redesign
// has to happen inside prepareToPlay.
TEST (DynamicsChain, PrepareAtANewRateRedesignsTheFiltersBeforeTheFirstBlock)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.prepareToPlay (96000.0, 512);

    const float leFreq = processor.parameters.getRawParameterValue ("le_freq")->load();
    xelo::BiquadCoeffs lowPass, shelf, lowCut;
    lowPass.makeButterworth (false, 96000.0, leFreq);
    shelf.make (xelo::EqType::lowShelf, 96000.0, 50.0, 0.71, processor.parameters.getRawParameterValue ("le_sub")->load());
    lowCut.make (xelo::EqType::lowCut, 96000.0, processor.parameters.getRawParameterValue ("vc_hpf")->load(), 0.71, 0.0);

    EXPECT_DOUBLE_EQ (processor.lowEnd.sections[xelo::LowEnd::lowPass1].coeffs.a1, lowPass.a1);
    EXPECT_DOUBLE_EQ (processor.lowEnd.sections[xelo::LowEnd::subShelf2].coeffs.b1, shelf.b1);
    EXPECT_DOUBLE_EQ (processor.vintageComp.sideChain[1].coeffs.a2, lowCut.a2);
    EXPECT_EQ (processor.multibandDynamics.crossover.sampleRate, 96000.0);
    EXPECT_GT (processor.multibandDynamics.crossover.lowerEdge, 0.0f);
    EXPECT_GT (processor.transients.crossover.upperEdge, 0.0f);
}

TEST (DynamicsChain, MidModeKeepsAMonoSignalMono)
{
    struct Case
    {
        int id;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] = {
        { xelo::module::lowEnd, { { "le_on", 1.0f }, { "le_chan", 1.0f }, { "le_punch", 100.0f }, { "le_sub", 6.0f }, { "le_harm", 100.0f } } },
        { xelo::module::dynamics, { { "dyn_on", 1.0f }, { "dyn_chan", 1.0f }, { "dyn1_thresh", -40.0f }, { "dyn2_thresh", -40.0f } } },
        { xelo::module::transients, { { "tr_on", 1.0f }, { "tr_chan", 1.0f }, { "tr1_attack", 100.0f }, { "tr3_sustain", -100.0f } } },
        { xelo::module::vintageComp, { { "vc_on", 1.0f }, { "vc_chan", 1.0f }, { "vc_mode", 2.0f }, { "vc_thresh", -40.0f } } },
    };
    for (const auto& c : cases)
    {
        // A fresh processor per case keeps the settings and filter state of one module out of the
        // next.
        XeloMasterProcessor processor;
        for (const auto& [id, value] : c.settings)
            setParameter (processor, id, value);
        processor.prepareToPlay (48000.0, 512);

        // Identical channels have a side signal of exactly zero, so mid processing must return two
        // identical channels; treating left alone would make them differ.
        auto left = noise (4096, 3), right = left;
        const auto input = left;
        for (int start = 0; start < 4096; start += 512)
            processor.runModule (c.id, left.data() + start, right.data() + start, 512);
        EXPECT_EQ (left, right) << "module " << c.id;
        // Equality alone would also hold for a module that stayed off and left both buffers
        // untouched.
        EXPECT_NE (left, input) << "module " << c.id << " should have run";
    }
}
