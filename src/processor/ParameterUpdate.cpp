/*
 * Carries the current parameter values from paramRefs into the signal modules, one function per
 * module. Values are read through ParameterRef, which swaps a value that is not finite for the
 * parameter's default, so no NaN is passed on from here. Some modules take plain fields, scaled
 * here from percent to a fraction, while others take the raw figures through one setter call.
 * Power switches are not passed on by the functions below.
 */
#include "processor/dsp/ChannelMode.h"
#include "processor/PluginProcessor.h"

namespace xelo
{

// Runs once per block on the audio thread and once at the end of every prepare.
// Each group converts its module's parameters; filters are redesigned only when
// one of their own inputs changed, so running states are never reset here.
void XeloMasterProcessor::updateDspParameters()
{
    // prepareToPlay makes this pass before computeLatency, so the delay is read from modules that
    // already hold the current settings.
    updateEqualizer();
    updateDynamics();
    updateExciter();
    updateImager();
    updateLowEnd();
    updateClipper();
    updateTransients();
    updateTape();
    updateVintageComp();
    updateResonance();
    updateMatchEq();
    updateMaximizer();
}

void XeloMasterProcessor::updateDynamics()
{
    const auto& p = paramRefs.dyn;
    multibandDynamics.crossover.setFrequencies (p.xover1.get(), p.xover2.get());
    multibandDynamics.kneeDb = p.knee.get();
    // Percent to fraction: a mix of 50 is stored as 0.5.
    multibandDynamics.mix = p.mix.get() * 0.01f;
    for (int band = 0; band < 3; ++band)
    {
        const auto& b = p.bands[band];
        multibandDynamics.setBand (band, b.thresh.get(), b.ratio.get(), b.attack.get(), b.release.get(), b.gain.get());
    }
    applyChannelMode (multibandDynamics, p.chan.index());
}

void XeloMasterProcessor::updateExciter()
{
    const auto& p = paramRefs.exc;
    float amounts[3];
    int modes[3];
    for (int band = 0; band < 3; ++band)
    {
        amounts[band] = p.bands[band].amount.get();
        modes[band] = p.bands[band].mode.index();
    }
    // Unlike the dynamics mix, this one goes over still in percent.
    exciter.setParameters (p.xover1.get(), p.xover2.get(), p.mix.get(), amounts, modes, p.chan.index());
}

void XeloMasterProcessor::updateLowEnd()
{
    const auto& p = paramRefs.le;
    lowEnd.setFrequency (p.freq.get());
    // Punch, sustain and harmonics become fractions (25 gives 0.25); the sub level is handed over
    // unscaled.
    lowEnd.punch = p.punch.get() * 0.01f;
    lowEnd.sustain = p.sustain.get() * 0.01f;
    lowEnd.setSubLevel (p.sub.get());
    lowEnd.harmonics = p.harm.get() * 0.01f;
    applyChannelMode (lowEnd, p.chan.index());
}

void XeloMasterProcessor::updateClipper()
{
    const auto& p = paramRefs.clip;
    clipper.setParameters (p.drive.get(), p.ceiling.get(), p.soft.get(), p.chan.index());
}

void XeloMasterProcessor::updateTransients()
{
    const auto& p = paramRefs.tr;
    transients.crossover.setFrequencies (p.xover1.get(), p.xover2.get());
    for (int band = 0; band < 3; ++band)
    {
        transients.attackAmount[band] = p.bands[band].attack.get() * 0.01f;
        transients.sustainAmount[band] = p.bands[band].sustain.get() * 0.01f;
    }
    applyChannelMode (transients, p.chan.index());
}

void XeloMasterProcessor::updateTape()
{
    const auto& p = paramRefs.tape;
    tape.setParameters (p.drive.get(), p.speed.index(), p.bump.get(), p.high.get(), p.mix.get(), p.chan.index());
}

// Only reads atomics and fills a local copy, which is why any thread may call it. The values are
// loaded one by one, so a call made during a preset change can mix old and new ones.
VintageComp::Settings XeloMasterProcessor::vintageCompSettings() const noexcept
{
    const auto& p = paramRefs.vc;
    VintageComp::Settings settings;
    settings.model = p.mode.index();
    settings.thresholdDb = p.thresh.get();
    settings.ratio = p.ratio.get();
    settings.attackMs = p.attack.get();
    settings.releaseMs = p.release.get();
    settings.makeupDb = p.makeup.get();
    settings.mixPercent = p.mix.get();
    settings.highPassHz = p.hpf.get();
    return settings;
}

void XeloMasterProcessor::updateVintageComp()
{
    vintageComp.set (vintageCompSettings());
    applyChannelMode (vintageComp, paramRefs.vc.chan.index());
}

void XeloMasterProcessor::updateResonance()
{
    // Listening to what is removed is a monitoring aid: never in an offline render.
    const auto& p = paramRefs.res;
    resonance.setParameters (p.amount.get(), p.sens.get(), p.focus.get(), p.speed.get(), p.lo.get(), p.hi.get(),
                             p.chan.index(), resonanceListen.load() && ! isNonRealtime());
}

void XeloMasterProcessor::updateMatchEq()
{
    // Smoothing is not passed here: a change of it triggers the asynchronous update, which refits
    // the curve on the message thread.
    matchEq.setParameters (paramRefs.match.amount.get(), paramRefs.match.chan.index());
}

void XeloMasterProcessor::updateMaximizer()
{
    const auto& p = paramRefs.max;
    // The threshold is left out because it acts as gain through driveSmoother: prepareToPlay
    // negates it, so -6 dB becomes 6 dB of drive.
    maximizer.setParameters (p.ceiling.get(), p.release.get(), p.mode.index(), p.truePeak.isOn(), p.link.get(),
                             p.quality.index());
}
}
