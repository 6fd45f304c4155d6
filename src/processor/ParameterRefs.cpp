/*
 * Resolves every parameter identifier to a handle on its live value and default, once, in the
 * constructor. The handles are grouped by module, and two tables indexed by module then point back
 * at the power and channel handles inside the same object. The handles point into the parameter
 * tree, so the tree must already hold its parameters and must outlive this object.
 */
#include "processor/ParameterRefs.h"

#include "params/ParameterIds.h"

namespace xelo
{
namespace
{
// Returns a handle that can always be read. An unknown identifier stops a debug build at the
// assertion; otherwise it reads as 0 through a static that lives as long as the program.
ParameterRef find (const juce::AudioProcessorValueTreeState& tree, const juce::String& identifier)
{
    // Stands in for a parameter the layout lacks, so a reader never follows a null pointer.
    static const std::atomic<float> missing { 0.0f };

    ParameterRef ref;
    ref.value = tree.getRawParameterValue (identifier);
    jassert (ref.value != nullptr);
    if (ref.value == nullptr)
        ref.value = &missing;
    // The tree keeps defaults as 0 to 1 while the live value is in real units, so the default is
    // converted to match: on a linear range of 0 to 200, 0.5 becomes 100. Without a parameter the
    // fallback stays 0.
    if (auto* parameter = tree.getParameter (identifier))
        ref.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
    return ref;
}
}

ParameterRefs::ParameterRefs (const juce::AudioProcessorValueTreeState& tree)
{
    auto get = [&tree] (const juce::String& identifier) { return find (tree, identifier); };

    inputGain = get (id::inputGain);
    outputGain = get (id::outputGain);

    // Brace lists like this one fill the struct in the order its members are declared. All members
    // have the same type, so moving one in the header without changing the list here would swap
    // parameters with no error from the compiler.
    dither = { get (id::ditherOn), get (id::ditherBits), get (id::ditherShape) };

    eq.on = get (id::eqOn);
    // The index handed to the identifier helpers counts from 0, here 0 to 7.
    for (int b = 0; b < 8; ++b)
        eq.bands[b] = { get (id::eq (b, "on")),   get (id::eq (b, "type")), get (id::eq (b, "chan")),
                        get (id::eq (b, "freq")), get (id::eq (b, "gain")), get (id::eq (b, "q")),
                        get (id::eq (b, "dyn")),  get (id::eq (b, "thresh")), get (id::eq (b, "range")) };

    dyn.on = get (id::dynOn);
    dyn.xover1 = get (id::dynX1);
    dyn.xover2 = get (id::dynX2);
    dyn.knee = get (id::dynKnee);
    dyn.mix = get (id::dynMix);
    dyn.chan = get (id::dynChan);
    for (int b = 0; b < 3; ++b)
        dyn.bands[b] = { get (id::dyn (b, "thresh")), get (id::dyn (b, "ratio")), get (id::dyn (b, "attack")),
                         get (id::dyn (b, "release")), get (id::dyn (b, "gain")) };

    exc.on = get (id::excOn);
    exc.xover1 = get (id::excX1);
    exc.xover2 = get (id::excX2);
    exc.mix = get (id::excMix);
    exc.chan = get (id::excChan);
    for (int b = 0; b < 3; ++b)
        exc.bands[b] = { get (id::exc (b, "amount")), get (id::exc (b, "mode")) };

    img.on = get (id::imgOn);
    img.xover1 = get (id::imgX1);
    img.xover2 = get (id::imgX2);
    // This identifier is put together by hand and counts from 1: band 0 reads "img1_width" and
    // band 2 "img3_width".
    for (int b = 0; b < 3; ++b)
        img.width[b] = get ("img" + juce::String (b + 1) + "_width");
    img.monoOn = get (id::imgMonoOn);
    img.monoFreq = get (id::imgMonoFreq);

    le = { get (id::leOn),  get (id::leFreq), get (id::lePunch), get (id::leSustain),
           get (id::leSub), get (id::leHarm), get (id::leChan) };

    clip = { get (id::clipOn), get (id::clipDrive), get (id::clipCeiling), get (id::clipSoft), get (id::clipChan) };

    tr.on = get (id::trOn);
    tr.xover1 = get (id::trX1);
    tr.xover2 = get (id::trX2);
    tr.chan = get (id::trChan);
    for (int b = 0; b < 3; ++b)
        tr.bands[b] = { get (id::tr (b, "attack")), get (id::tr (b, "sustain")) };

    tape = { get (id::tapeOn),   get (id::tapeDrive), get (id::tapeSpeed), get (id::tapeBump),
             get (id::tapeHigh), get (id::tapeMix),   get (id::tapeChan) };

    vc = { get (id::vcOn),      get (id::vcMode),   get (id::vcThresh), get (id::vcRatio), get (id::vcAttack),
           get (id::vcRelease), get (id::vcMakeup), get (id::vcMix),    get (id::vcHpf),   get (id::vcChan) };

    res = { get (id::resOn),    get (id::resAmount), get (id::resSens), get (id::resFocus),
            get (id::resSpeed), get (id::resLo),     get (id::resHi),   get (id::resChan) };

    match = { get (id::matchOn), get (id::matchAmount), get (id::matchSmooth), get (id::matchChan) };

    max = { get (id::maxOn),       get (id::maxThreshold), get (id::maxCeiling), get (id::maxRelease),
            get (id::maxMode),     get (id::maxTruePeak),  get (id::maxLink),    get (id::maxQuality) };

    // These are addresses of members of this very object, which is why the header forbids copying:
    // a copy's tables would still point into the original. The clipper and the maximizer have
    // switches too, although isValidModuleOrder refuses them as movable modules.
    power[module::equalizer] = &eq.on;
    power[module::lowEnd] = &le.on;
    power[module::dynamics] = &dyn.on;
    power[module::exciter] = &exc.on;
    power[module::imager] = &img.on;
    power[module::clipper] = &clip.on;
    power[module::maximizer] = &max.on;
    power[module::matchEq] = &match.on;
    power[module::resonance] = &res.on;
    power[module::transients] = &tr.on;
    power[module::tape] = &tape.on;
    power[module::vintageComp] = &vc.on;

    // The equaliser's bands and the imager have no module-wide channel choice, nor has the Maximizer.
    channel[module::lowEnd] = &le.chan;
    // Entries that are not set keep the nullptr from the header, so a reader must test a channel
    // pointer before following it.
    channel[module::dynamics] = &dyn.chan;
    channel[module::exciter] = &exc.chan;
    channel[module::clipper] = &clip.chan;
    channel[module::matchEq] = &match.chan;
    channel[module::resonance] = &res.chan;
    channel[module::transients] = &tr.chan;
    channel[module::tape] = &tape.chan;
    channel[module::vintageComp] = &vc.chan;
}
}
