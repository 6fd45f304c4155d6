/*
 * Renders one input through two fresh processors, with a global switch changed in between, and
 * compares both the output samples and the eight meter readings. runChain does one render,
 * KernelChoice holds the switches around it, and the shared settings table supplies the parameter
 * sets both tests loop over. The first test accepts small bounded differences, the second none.
 * Since the switches are global, a KernelChoice has to live for the whole of the render it is
 * meant for.
 */
#include "ProcessorTestSupport.h"
#include "processor/dsp/FastMath.h"

#include <functional>

using xelo::XeloMasterProcessor;
using namespace xelo::test;

// The chain as it runs (approximated functions, the widest kernels the machine has) against the
// C library's functions and against the portable kernels.
namespace
{
// Sets the two switches for the lifetime of the object and puts them back after.
struct KernelChoice
{
    KernelChoice (bool exact, bool portable)
    {
        xelo::useExactComputation (exact);
        xelo::simd::forcePortableKernels (portable);
    }
    ~KernelChoice()
    {
        // Both return to false, not to the values found at construction, so an object nested in
        // another would end the outer one's choice too. The tests give each its own block for that
        // reason.
        xelo::useExactComputation (false);
        xelo::simd::forcePortableKernels (false);
    }
};

struct Readings
{
    float values[8]; // momentary, short-term, integrated, true peak: input, then output
};

struct Output
{
    std::vector<float> left, right;
    Readings meters;
};

Output runChain (const Stereo& input, double rate, int block, const std::function<void (XeloMasterProcessor&)>& configure)
{
    XeloMasterProcessor processor;
    // configure runs second so that its values have the last word, and both come before
    // prepareToPlay so that processing starts from the finished settings.
    switchEveryModuleOn (processor);
    configure (processor);
    processor.prepareToPlay (rate, block);

    Output out;
    run (processor, input.size(), block,
         [&] (int i, int ch) { return ch == 0 ? input.left[(size_t) i] : input.right[(size_t) i]; },
         [&] (int, float l, float r)
         {
             out.left.push_back (l);
             out.right.push_back (r);
         });
    // Read once, after the last block, so the integrated value covers the whole run. Slots 0 to 3
    // hold the input meter and 4 to 7 the output meter.
    int k = 0;
    for (auto* meter : { &processor.inputMeter, &processor.outputMeter })
        for (auto* value : { &meter->momentary, &meter->shortTerm, &meter->integrated, &meter->truePeak })
            out.meters.values[k++] = value->load();
    return out;
}

struct Setting
{
    const char* name;
    std::function<void (XeloMasterProcessor&)> configure;
};

const Setting settings[] = {
    { "every module on", [] (XeloMasterProcessor&) {} },
    { "the other curves and models", [] (XeloMasterProcessor& p)
      {
          for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                   { "exc1_mode", 3 }, { "exc2_mode", 0 }, { "exc3_mode", 1 }, { "exc1_amount", 90 }, { "exc2_amount", 70 },
                   { "tape_drive", 100 }, { "tape_speed", 2 }, { "clip_soft", 0 }, { "clip_drive", 6 }, { "vc_mode", 2 },
                   { "vc_thresh", -40 }, { "max_mode", 1 }, { "dyn_knee", 0 }, { "tr1_sustain", 80 }, { "le_harm", 100 } })
              setParameter (p, id, value);
          setEveryChannelMode (p, 1);
      } },
};
}

// What the approximations change in the sound stays far below anything audible: pink noise and
// the kick-and-bass loop through every module, at both common rates.
TEST (FastChain, StaysWithinItsBoundsOfTheChainWithTheLibrarysFunctions)
{
    struct Material
    {
        const char* name;
        Stereo (*make) (int total, double rate);
    };
    const Material materials[] = {
        { "pink noise", [] (int total, double) { return pinkNoise (total, 0.7f); } },
        { "kick and bass", [] (int total, double rate) { return kickAndBass (total, rate, 0.7f); } },
    };

    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& material : materials)
            for (const auto& setting : settings)
            {
                const auto input = material.make ((int) (3.0 * rate), rate);
                Output fast, exact;
                {
                    KernelChoice choice (false, false);
                    fast = runChain (input, rate, 512, setting.configure);
                }
                {
                    // Only the first switch differs from the fast render; the kernel choice stays
                    // the same, so any difference comes from the functions alone.
                    KernelChoice choice (true, false);
                    exact = runChain (input, rate, 512, setting.configure);
                }

                double squares = 0.0, peak = 0.0;
                for (size_t i = 0; i < fast.left.size(); ++i)
                    for (const double d : { (double) fast.left[i] - exact.left[i], (double) fast.right[i] - exact.right[i] })
                    {
                        squares += d * d;
                        peak = std::max (peak, std::abs (d));
                    }
                // The sum runs over both channels, hence twice the length. The tiny addend keeps
                // log10 finite when the renders are identical: zero error reads -3000 dB here and
                // -6000 dB for the peak. The bounds of -100 and -80 dB stand for amplitudes of
                // 1e-5 and 1e-4.
                const double rmsDb = 10.0 * std::log10 (squares / (2.0 * (double) fast.left.size()) + 1.0e-300);
                const double peakDb = 20.0 * std::log10 (peak + 1.0e-300);
                const auto what = std::string (material.name) + ", " + setting.name + ", " + std::to_string ((int) rate);
                EXPECT_LT (rmsDb, -100.0) << what;
                EXPECT_LT (peakDb, -80.0) << what;

                for (int k = 0; k < 8; ++k)
                {
                    // Slots 3 and 7 are the true peaks, compared as a ratio in dB; the other
                    // readings are compared by plain difference.
                    if (k % 4 == 3)
                        EXPECT_NEAR (20.0 * std::log10 (fast.meters.values[k] / exact.meters.values[k]), 0.0, 0.001) << what << " true peak";
                    else
                        EXPECT_NEAR (fast.meters.values[k], exact.meters.values[k], 0.001) << what << " meter " << k;
                }
            }
}

// The AVX2 kernels compute exactly what the portable ones do: the whole chain in each channel
// mode, through an uneven block size, bit for bit.
TEST (FastChain, WideKernelsComputeExactlyWhatThePortableOnesDo)
{
    // Without wide kernels both renders would take the portable path and agree without proving
    // anything.
    if (! xelo::simd::wideKernels())
        GTEST_SKIP() << "no AVX2 on this machine";

    constexpr double rate = 48000.0;
    const auto input = pinkNoise ((int) rate, 0.7f);
    for (const int mode : { 0, 1, 2 })
        for (const auto& setting : settings)
        {
            // The mode goes in after the setting because the second setting puts every channel
            // mode to 1 itself; in the reverse order modes 0 and 2 would be lost there.
            const auto configure = [&] (XeloMasterProcessor& p)
            {
                setting.configure (p);
                setEveryChannelMode (p, mode);
            };
            Output wide, portable;
            {
                KernelChoice choice (false, false);
                // 137 is 17 * 8 + 1, so a full block leaves one sample over after groups of two,
                // four or eight.
                wide = runChain (input, rate, 137, configure);
            }
            {
                KernelChoice choice (false, true);
                portable = runChain (input, rate, 137, configure);
            }
            // Vector equality checks length and every sample without tolerance, and a NaN in
            // either render fails it. ASSERT ends the test at the first mismatch, so later modes
            // and settings are then not run.
            ASSERT_EQ (wide.left, portable.left) << setting.name << ", mode " << mode;
            ASSERT_EQ (wide.right, portable.right) << setting.name << ", mode " << mode;
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ (wide.meters.values[k], portable.meters.values[k]) << setting.name << ", mode " << mode;
        }
}
