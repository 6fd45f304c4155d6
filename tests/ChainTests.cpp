/*
 * Checks the module order, which the processor keeps packed in one integer, and the running of
 * modules. moveModule and setModuleOrder both change that word, the tests read it back through
 * unpackModuleOrder, and a rejected request has to leave it as it was. The chain tests cover the
 * mid/side conversion alone, then runModule with everything switched off, then whole-processor
 * runs with one module on and set to mid.
 */
#include "ProcessorTestSupport.h"

#include "processor/dsp/MidSide.h"

using xelo::ModuleOrder;
using xelo::XeloMasterProcessor;
namespace module = xelo::module;

namespace
{
// Module identifiers in slot order; 5 and 6, the clipper and the maximizer, have no slot.
const ModuleOrder defaultOrder { 0, 7, 8, 1, 9, 2, 11, 10, 3, 4 };

ModuleOrder orderOf (const XeloMasterProcessor& processor)
{
    return xelo::unpackModuleOrder (processor.moduleOrder.load());
}
}

TEST (ModuleOrder, DefaultWordPacksFourBitsASlot)
{
    XeloMasterProcessor processor;
    // The first slot sits in the lowest four bits, so the hex digits read from the right are 0, 7,
    // 8, 1, 9, 2, b, a, 3, 4; ten slots fill 40 bits.
    EXPECT_EQ (processor.moduleOrder.load(), 0x43ab291870u);
    EXPECT_EQ (orderOf (processor), defaultOrder);
    EXPECT_EQ (xelo::packModuleOrder (defaultOrder), 0x43ab291870u);
}

TEST (ModuleOrder, MoveModuleSwapsWithItsNeighbour)
{
    struct Case
    {
        // The size of direction does not matter: a negative one swaps with the slot before, zero
        // or a positive one with the slot after, so the exciter moved by 5 still goes one place.
        int id, direction;
        ModuleOrder expected;
    };
    const Case cases[] = {
        { module::matchEq, -1, { 7, 0, 8, 1, 9, 2, 11, 10, 3, 4 } },
        { module::equalizer, -1, defaultOrder },          // the first cannot move up
        { module::imager, 1, defaultOrder },              // the last cannot move down
        { module::clipper, 1, defaultOrder },             // the clipper is not in the order
        { module::maximizer, -1, defaultOrder },          // nor the maximizer
        { module::count, 1, defaultOrder },               // one past the last identifier
        { -3, 1, defaultOrder },
        { module::lowEnd, 0, { 0, 7, 8, 9, 1, 2, 11, 10, 3, 4 } }, // 0 counts as later
        { module::exciter, 5, { 0, 7, 8, 1, 9, 2, 11, 10, 4, 3 } },
        { module::equalizer, 1, { 7, 0, 8, 1, 9, 2, 11, 10, 3, 4 } },
    };
    for (const auto& c : cases)
    {
        XeloMasterProcessor processor;
        processor.moveModule (c.id, c.direction);
        EXPECT_EQ (orderOf (processor), c.expected) << "move " << c.id << " by " << c.direction;
    }
}

TEST (ModuleOrder, SetModuleOrderRefusesInvalidOrders)
{
    struct Case
    {
        ModuleOrder order;
        bool accepted;
    };
    const Case cases[] = {
        { { 4, 3, 10, 11, 2, 9, 1, 8, 7, 0 }, true },
        { { 0, 7, 8, 1, 9, 2, 11, 10, 3, 5 }, false },  // the clipper
        { { 6, 7, 8, 1, 9, 2, 11, 10, 3, 4 }, false },  // the maximizer
        { { 0, 0, 8, 1, 9, 2, 11, 10, 3, 4 }, false },  // a repeat
        { { 0, 7, 8, 1, 9, 2, 11, 10, 3, 12 }, false }, // out of range
        { { -1, 7, 8, 1, 9, 2, 11, 10, 3, 4 }, false },
        { { 16, 7, 8, 1, 9, 2, 11, 10, 3, 4 }, false }, // would alias 0 in four bits
    };
    for (const auto& c : cases)
    {
        XeloMasterProcessor processor;
        // Starts from an order other than the default, so that a refusal which fell back to the
        // default would fail here.
        processor.moveModule (module::matchEq, -1);
        const auto before = orderOf (processor);
        processor.setModuleOrder (c.order);
        EXPECT_EQ (orderOf (processor), c.accepted ? c.order : before);
        // Ten slots end at bit 39; a negative identifier packed without a mask would set bits
        // above them.
        EXPECT_EQ (processor.moduleOrder.load() >> 40, 0u);
    }
}

TEST (ChainRunner, MidSideRoundTrip)
{
    // Values whose sums and halves are exact come back bit for bit; others within rounding.
    float left[] = { 0.5f, -0.25f, 1.0f, 0.0f, 0.75f };
    float right[] = { 0.25f, 0.25f, -1.0f, 0.125f, 0.75f };
    const std::vector<float> l0 (std::begin (left), std::end (left)), r0 (std::begin (right), std::end (right));
    xelo::encodeMidSide (left, right, 5);
    // Mid is (0.5 + 0.25) / 2 = 0.375 and side is (0.5 - 0.25) / 2 = 0.125, written over left and
    // right. Decoding gives mid + side = 0.5 and mid - side = 0.25.
    EXPECT_EQ (left[0], 0.375f);
    EXPECT_EQ (right[0], 0.125f);
    EXPECT_EQ (right[4], 0.0f);
    xelo::decodeMidSide (left, right, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (left[i], l0[(size_t) i]);
        EXPECT_EQ (right[i], r0[(size_t) i]);
    }

    juce::Random random (2);
    std::vector<float> l (4096), r (4096);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() * 2.0f - 1.0f;
        r[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    auto l2 = l, r2 = r;
    xelo::encodeMidSide (l2.data(), r2.data(), 4096);
    xelo::decodeMidSide (l2.data(), r2.data(), 4096);
    for (size_t i = 0; i < l.size(); ++i)
    {
        // The tolerance is about two float epsilons, room for the rounding of sums of values
        // between -1 and 1.
        ASSERT_NEAR (l2[i], l[i], 2.4e-7f);
        ASSERT_NEAR (r2[i], r[i], 2.4e-7f);
    }
}

TEST (ChainRunner, SwitchedOffModulesPassTheSignalUntouched)
{
    // Skipped modules are not called at all, so even Mid or Side leaves the samples bit-exact.
    XeloMasterProcessor processor;
    xelo::test::switchAllModulesOff (processor);
    for (const char* choice : { "le_chan", "dyn_chan", "match_chan", "tr_chan", "vc_chan" })
        xelo::test::setParameter (processor, choice, 1.0f);
    processor.prepareToPlay (44100.0, 512);

    juce::Random random (4);
    std::vector<float> l (512), r (512);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() - 0.5f;
        r[i] = random.nextFloat() - 0.5f;
    }
    auto l2 = l, r2 = r;
    // The last three identifiers name no module and must be ignored. The comparison below is
    // exact, so a skipped module may not send the samples through mid/side either, since that
    // round trip can round.
    for (const int id : { module::equalizer, module::lowEnd, module::dynamics, module::imager, module::matchEq,
                          module::transients, module::vintageComp, -1, module::count, 99 })
        processor.runModule (id, l2.data(), r2.data(), 512);
    EXPECT_EQ (l2, l);
    EXPECT_EQ (r2, r);
}

TEST (ChainRunner, MidOnlyLeavesAMonoSignalMono)
{
    // Only the mid is processed and the side (here silence) is handed back, so left and right stay equal.
    const std::pair<const char*, const char*> modules[] = {
        { "le_on", "le_chan" },       { "dyn_on", "dyn_chan" }, { "exc_on", "exc_chan" },   { "clip_on", "clip_chan" },
        { "match_on", "match_chan" }, { "res_on", "res_chan" }, { "tr_on", "tr_chan" },     { "tape_on", "tape_chan" },
        { "vc_on", "vc_chan" },
    };
    for (const auto& [power, choice] : modules)
    {
        XeloMasterProcessor processor;
        xelo::test::switchAllModulesOff (processor);
        xelo::test::setParameter (processor, power, 1.0f);
        xelo::test::setParameter (processor, choice, 1.0f);
        processor.prepareToPlay (44100.0, 512);

        int differing = 0;
        bool silent = true;
        xelo::test::run (
            processor, 22050, 512, [] (int i, int) { return 0.4f * (float) (std::sin (i * 0.03) * std::sin (i * 0.0007)); },
            [&] (int, float l, float r) {
                // With a side of exactly 0, decoding gives mid + 0 and mid - 0, so not one sample
                // may differ. The silent flag keeps an output of nothing but zeros from passing.
                differing += l != r ? 1 : 0;
                silent = silent && l == 0.0f;
            });
        EXPECT_EQ (differing, 0) << power;
        EXPECT_FALSE (silent) << power;
    }
}
