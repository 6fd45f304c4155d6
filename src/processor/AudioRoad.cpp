/*
 * Runs the plugin's audio path in place on a stereo buffer. Each block first reads the parameters
 * and sets smoother targets, then works in short sub-blocks: sanitised input goes to a dry ring,
 * and the signal passes through input gain, the reorderable modules, drive, clipper, maximizer,
 * output gain and dither. Peaks and meters are taken before the listening stages, so streaming
 * preview and monitor choice never colour the readings. Those stages in turn use the meters'
 * loudness and the dry ring, which is why they run last and before the ring's write position moves
 * on.
 */
#include "processor/dsp/Decibels.h"
#include "processor/dsp/Simd.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <limits>

namespace xelo
{
namespace
{
// Indexed by the dither bits choice, whose order is not ascending: index 1 is 24 bits and index 2
// is 20.
constexpr int ditherBits[3] = { 16, 24, 20 };

// The peak raised to the largest magnitude of n samples; a NaN never compares greater. Eight
// lanes at a time, so that no comparison waits on the one before.
float raisePeak (float peak, const float* samples, int n) noexcept
{
    auto kernel = [&]
    {
        using simd::Float8;
        // Every lane starts from the incoming peak, so the result can never fall below it and
        // calls can be chained across sub-blocks.
        Float8 largest = simd::broadcast (peak);
        int i = 0;
        for (; i + simd::floatLanes <= n; i += simd::floatLanes)
        {
            const Float8 magnitude = simd::abs (simd::load (samples + i));
            largest = magnitude > largest ? magnitude : largest;
        }
        peak = simd::largestLane (largest, peak);
        for (; i < n; ++i)
        {
            const float magnitude = std::abs (samples[i]);
            peak = magnitude > peak ? magnitude : peak;
        }
    };
    simd::run (kernel);
    return peak;
}

// Non-finite input would poison every recursive filter state downstream until the next prepare,
// and absurd magnitudes (far beyond any real signal) would hold the envelopes down for seconds.
constexpr float inputLimit = 1000.0f; // +60 dBFS

// A ramp sample by sample; a settled gain as one factor, or not at all when it is exactly 1
// (which changes no sample).
void applyGain (juce::LinearSmoothedValue<float>& gain, float* left, float* right, int n) noexcept
{
    if (gain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = gain.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }

    // Once the ramp has ended the current value equals the target, so one read serves the whole
    // run.
    const float g = gain.getTargetValue();
    if (g == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        left[i] *= g;
        right[i] *= g;
    }
}

void sanitiseInput (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Finite exactly when its magnitude is at most the largest float (a NaN compares false).
        const float x = samples[i];
        // A NaN fails both comparisons and comes through unchanged; the next line then turns it
        // into 0. Infinities also end as 0, while a finite 2500 becomes 1000.
        const float limited = x < -inputLimit ? -inputLimit : (inputLimit < x ? inputLimit : x);
        samples[i] = std::abs (x) <= std::numeric_limits<float>::max() ? limited : 0.0f;
    }
}
}

void XeloMasterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples == 0)
        return;

    // Until a prepare has sized the buffers the input passes through.
    if (! prepared)
    {
        for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, numSamples);
        return;
    }

    updateDspParameters();

    const float inputGainDb = paramRefs.inputGain.get();
    inputGainSmoother.setTargetValue (decibelsToGain (inputGainDb));
    // Drive lifts the signal by as much as the threshold lies below zero: a threshold of -6 dB
    // gives a gain of about 2. With the maximizer off it glides back to 1.
    driveSmoother.setTargetValue (paramRefs.max.on.isOn() ? decibelsToGain (-paramRefs.max.threshold.get()) : 1.0f);
    outputGainSmoother.setTargetValue (decibelsToGain (paramRefs.outputGain.get()));

    const bool ditherOn = paramRefs.dither.on.isOn();
    const int bits = ditherBits[juce::jlimit (0, 2, paramRefs.dither.bits.index())];
    // One quantisation step for a full scale of -1 to 1: 16 bits give 1/32768.
    const float ditherStep = 1.0f / (float) (1 << (bits - 1));
    const bool noiseShaped = paramRefs.dither.shape.index() == 1;

    const ModuleOrder order = unpackModuleOrder (moduleOrder.load());
    const int dryDelay = juce::jmin (getLatencySamples(), dryRing.size - 1);
    const bool offline = isNonRealtime();

    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f;

    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (1);
    // Masking replaces a modulo, which holds only while the ring size is a power of two.
    const int mask = dryRing.size - 1;

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const int n = juce::jmin (numSamples - start, subBlockSize);
        float* const L = left + start;
        float* const R = right + start;
        const int w = dryRing.writePos;

        // Sanitising comes before the ring copy, so the delayed original heard in monitoring is
        // free of non-finite values too.
        sanitiseInput (L, n);
        sanitiseInput (R, n);

        // In straight runs, split where the ring wraps.
        for (int done = 0; done < n;)
        {
            // With 8 slots, a start at 6 and 5 samples, the first run fills slots 6 and 7 and the
            // second fills 0 to 2.
            const int slot = (w + done) & mask;
            const int count = juce::jmin (n - done, mask + 1 - slot);
            std::copy (L + done, L + done + count, dryRing.left.begin() + slot);
            std::copy (R + done, R + done + count, dryRing.right.begin() + slot);
            done += count;
        }

        applyGain (inputGainSmoother, L, R, n);
        inPeakL = raisePeak (inPeakL, L, n);
        inPeakR = raisePeak (inPeakR, R, n);

        inputMeter.process (L, R, n);
        inputScope.write (L, R, n);

        for (const int id : order)
            runModule (id, L, R, n);

        // From here the order is fixed: drive has to precede the clipper and maximizer, whatever
        // order the user gave the other modules.
        applyGain (driveSmoother, L, R, n);

        runModule (module::clipper, L, R, n);
        runModule (module::maximizer, L, R, n);

        applyGain (outputGainSmoother, L, R, n);

        // Dither follows the output gain because a later gain would move the samples off the
        // quantisation grid.
        if (ditherOn)
        {
            applyDither (L, n, 0, ditherStep, noiseShaped);
            applyDither (R, n, 1, ditherStep, noiseShaped);
        }

        outPeakL = raisePeak (outPeakL, L, n);
        outPeakR = raisePeak (outPeakR, R, n);

        outputMeter.process (L, R, n);
        outputScope.write (L, R, n);

        applyStreamingPreview (L, R, n, offline);
        // Gets w, the position before this sub-block was written, so that sample i lines up with
        // its own dry copy.
        applyMonitoring (L, R, n, w, dryDelay, offline, inputGainDb);

        dryRing.writePos = (w + n) & mask;
    }

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const float blockPeaks[4] = { inPeakL, inPeakR, outPeakL, outPeakR };
    for (int k = 0; k < 4; ++k)
        peakHolds[k].raise (blockPeaks[k]);
}

void XeloMasterProcessor::applyDither (float* samples, int n, int channel, float step, bool shaped) noexcept
{
    float& e1 = shapingErrors[channel][0];
    float& e2 = shapingErrors[channel][1];

    for (int i = 0; i < n; ++i)
    {
        // The difference of two uniform values has a triangular distribution between -1 and 1 step
        // with zero mean.
        const float u1 = ditherRandom.nextFloat();
        const float u2 = ditherRandom.nextFloat();
        const float d = u1 - u2;

        if (! shaped)
        {
            samples[i] = std::round (samples[i] / step + d) * step;
            continue;
        }

        // One bad sample must not feed back into every later one.
        if (! std::isfinite (e1) || ! std::isfinite (e2))
            e1 = e2 = 0.0f;

        // Subtracting the last two errors filters the noise by 1 - 1.2z^-1 + 0.4z^-2: a gain of
        // 0.2 at the lowest frequencies and 2.6 at the highest. The errors persist between calls,
        // separately for each channel.
        const float x = samples[i] - (1.2f * e1 - 0.4f * e2);
        e2 = e1;
        const float y = std::round (x / step + d) * step;
        samples[i] = y;
        // Measured against the corrected input, so it holds the dither as well as the rounding.
        e1 = y - x;
    }
}

float XeloMasterProcessor::streamingPreviewGainDb (int service, float integratedLufs, float shortTermLufs, float truePeak)
{
    const auto& services = streamingServices();
    // Integrated loudness is used once it rises above -70; until then short-term loudness stands
    // in.
    const float measured = integratedLufs > -70.0f ? integratedLufs : shortTermLufs;
    // Services count from 1, so 0 means no preview. The negated comparison also catches a NaN
    // measurement, which yields 0 dB.
    if (service < 1 || service > (int) services.size() || ! (measured > -70.0f))
        return 0.0f;

    const auto& row = services[(size_t) (service - 1)];
    const float diff = row.targetLufs - measured;
    // Turning down needs no headroom check: a target of -14 and a measured -9 give -5 dB.
    if (diff <= 0.0f)
        return diff;
    if (! row.turnsUp)
        return 0.0f;

    const float peakDb = truePeak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (truePeak)) : -100.0f;
    // Gain upwards stops where the true peak would reach -1 dB. With 6 dB wanted and a true peak
    // of 0.5 (about -6 dB), roughly 5 dB is given; a peak already above -1 dB gives 0, not a cut.
    const float headroom = -1.0f - peakDb;
    return headroom < 0.0f ? 0.0f : juce::jmin (diff, headroom);
}

void XeloMasterProcessor::applyStreamingPreview (float* left, float* right, int n, bool offline)
{
    const float gainDb = streamingPreviewGainDb (streamingService.load(), outputMeter.integrated.load(),
                                                 outputMeter.shortTerm.load(), outputMeter.truePeak.load());
    // The figure is published even offline, where the audio itself heads for unity gain.
    streamingGainDb.store (gainDb);
    previewSmoother.setTargetValue (offline ? 1.0f : decibelsToGain (gainDb));

    if (! previewSmoother.isSmoothing() && std::abs (previewSmoother.getTargetValue() - 1.0f) <= 1.0e-6f)
        return;

    for (int i = 0; i < n; ++i)
    {
        const float g = previewSmoother.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }
}

void XeloMasterProcessor::applyMonitoring (float* left, float* right, int n, int writePos, int dryDelay, bool offline,
                                           float inputGainDb)
{
    // Source 0 is the master, 1 the delayed original and 2 the reference; changing it crossfades
    // through the three smoothers.
    int source = 0;
    float masterDb = 0.0f, referenceDb = 0.0f;

    if (offline)
    {
        levelMatchGainDb.store (0.0f);
        masterSmoother.setTargetValue (1.0f);
        originalSmoother.setTargetValue (0.0f);
        referenceSmoother.setTargetValue (0.0f);
    }
    else
    {
        source = monitorSource.load();

        if (levelMatch.load())
        {
            // The original is the input before its gain.
            const float original = inputMeter.shortTerm.load() - inputGainDb;
            const float master = outputMeter.shortTerm.load();
            const float reference = referenceLoudness.load();
            // Near silence the last match is kept, so pauses do not swing the level. For example,
            // an original at -23 and a master at -12 give -11 dB.
            if (original > -60.0f && master > -60.0f)
                masterMatchDb = juce::jlimit (-36.0f, 6.0f, original - master);
            if (original > -60.0f && reference > -70.0f)
                referenceMatchDb = juce::jlimit (-36.0f, 6.0f, original - reference);
            masterDb = masterMatchDb;
            referenceDb = referenceMatchDb;
        }

        levelMatchGainDb.store (source == 0 ? masterDb : source == 2 ? referenceDb : 0.0f);
        masterSmoother.setTargetValue (source == 0 ? decibelsToGain (masterDb) : 0.0f);
        originalSmoother.setTargetValue (source == 1 ? 1.0f : 0.0f);
        referenceSmoother.setTargetValue (source == 2 ? decibelsToGain (referenceDb) : 0.0f);
    }

    // Leaving early requires every ramp to have ended, or a fade would freeze halfway. A pending
    // seek stays stored meanwhile.
    if (source == 0 && masterDb == 0.0f && ! masterSmoother.isSmoothing() && ! originalSmoother.isSmoothing()
        && ! referenceSmoother.isSmoothing() && masterSmoother.getCurrentValue() == 1.0f)
        return;

    // The audio thread never waits: if the lock is taken, the reference is silent for this
    // sub-block. Once gained, it is held to the end of the function, keeping the read pointers
    // valid.
    juce::SpinLock::ScopedTryLockType lock (playbackLock);
    const int length = lock.isLocked() ? referencePlayback.getNumSamples() : 0;
    const bool playable = length > 0 && referencePlayback.getNumChannels() > 0;
    const float* refL = nullptr;
    const float* refR = nullptr;

    if (playable)
    {
        // The exchange consumes a seek once, -1 meaning none. Capping at 0.9999 keeps a seek of 1
        // inside the buffer: 48000 samples give position 47995.
        const float seek = referenceSeek.exchange (-1.0f);
        if (seek >= 0.0f)
            referencePlayPosition = (int) ((double) length * juce::jmin ((double) seek, 0.9999));
        if (referencePlayPosition >= length || referencePlayPosition < 0)
            referencePlayPosition = 0;
        refL = referencePlayback.getReadPointer (0);
        // A mono reference feeds both sides from its single channel.
        refR = referencePlayback.getReadPointer (juce::jmin (1, referencePlayback.getNumChannels() - 1));
    }

    const int mask = dryRing.size - 1;
    for (int i = 0; i < n; ++i)
    {
        // All three advance on every sample, even at zero gain, so their ramps stay in step.
        const float gm = masterSmoother.getNextValue();
        const float go = originalSmoother.getNextValue();
        const float gr = referenceSmoother.getNextValue();
        // Delaying by the reported latency aligns the original with the master. A negative index
        // wraps correctly: with 1024 slots, -90 becomes 934.
        const auto j = (size_t) ((writePos - dryDelay + i) & mask);
        left[i] = gm * left[i] + go * dryRing.left[j];
        right[i] = gm * right[i] + go * dryRing.right[j];

        // The reference moves on only while it is audible, so it resumes where it was left, and it
        // loops at its end.
        if (playable && gr > 0.0f)
        {
            left[i] += gr * refL[referencePlayPosition];
            right[i] += gr * refR[referencePlayPosition];
            if (++referencePlayPosition >= length)
                referencePlayPosition = 0;
        }
    }

    if (playable)
        referencePosition.store ((float) referencePlayPosition / (float) length);
}
}
